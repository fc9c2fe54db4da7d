// The DOS handles open on the host: a handle is the host descriptor, and
// each keeps what the host told of it (device and inode, the kind of
// device) and how it was opened. The table applies the sharing rule among
// the machine's own open files, looking only at those of the same device
// and inode. Until a file is opened with a sharing mode that denies
// anything, no two opens can conflict, so the files go into the table by
// identity only from then on (those open then all at once).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "machine/disk/handle_slots.h"
#include "machine/disk/identity_table.h"
#include "machine/dos.h"

namespace morvalen::machine {

struct OpenFile {
  int fd = -1;
  // Device and inode, for the sharing rule; a file the machine has just
  // created learns them only when a sharing check needs them.
  bool identified = true;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint8_t access = 2;   // 0 read, 1 write, 2 both
  std::uint8_t sharing = 0;  // bits 4-6 of the open mode, shifted down
  std::uint8_t drive = 2;
  bool standard = false;  // one of handles 0, 1, 2: the host fd is not ours
  bool console = false;
  bool charDevice = false;
  bool nullDevice = false;
  bool terminal = false;
  bool written = false;
  bool raw = false;
  // A regular file the machine opened: its position is kept here, so that
  // a move of the pointer (42h) asks nothing of the host and reads and
  // writes go to the host at that position (pread, pwrite).
  bool positioned = false;
  std::int64_t position = 0;
};

class OpenHandles {
 public:
  // Fills in what the host knows of an open descriptor; returns its mode
  // (0 when the host cannot tell).
  static std::uint32_t Identify(OpenFile& file);

  // Enters one of the standard handles 0 to 2, whose descriptor belongs to
  // whoever started the program.
  void EnterStandard(Handle handle, OpenFile file);
  // Enters a file the machine opened; the handle is its descriptor (never
  // one of 0 to 2: those stay taken, see standard_placeholders.h). `file` is
  // identified here unless `identified` says it already is, or it is a new
  // regular file whose device and inode can wait (`file.identified` false).
  Handle Register(int fd, const OpenFile& wanted, bool identified = false);
  OpenFile* Find(Handle handle) { return handles_.get(handle); }
  // True when the sharing modes of `wanted` and of an open file of the
  // same device and inode deny each other's access.
  bool SharingConflict(const OpenFile& wanted);
  // Takes out the handle being closed; `closing` is its entry, gone after.
  void Remove(Handle handle, const OpenFile& closing) {
    if (keptByIdentity_ && !closing.standard) ForgetIdentity(handle, closing);
    handles_.erase(handle);
  }

  // The handles open, the standard ones included, in handle order.
  std::size_t size() const { return handles_.size(); }
  HandleSlots<OpenFile>::iterator begin() { return handles_.begin(); }
  HandleSlots<OpenFile>::iterator end() { return handles_.end(); }

 private:
  // Puts an open file into `byIdentity_`, or into `unidentified_` while
  // its identity can wait.
  void KeepIdentity(Handle handle, const OpenFile& file);
  // Takes a closed handle out of `byIdentity_` or `unidentified_`.
  void ForgetIdentity(Handle handle, const OpenFile& file);

  HandleSlots<OpenFile> handles_;
  // The machine's own open files by (device, inode), for the sharing rule,
  // and the new files whose identity is not taken yet. Both are kept from
  // the first open whose sharing mode denies anything (all the files open
  // then are put in at once) to the end of the run, and are empty before.
  IdentityTable byIdentity_;
  std::vector<Handle> unidentified_;
  bool keptByIdentity_ = false;
};

}  // namespace morvalen::machine
