// The DOS handles open on the host: a handle is the host descriptor, and
// each keeps what the host told of it (device and inode, the kind of
// device) and how it was opened. The table applies the sharing rule among
// the machine's own open files, looking only at those of the same device
// and inode.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "machine/disk/handle_slots.h"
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
  Handle Register(int fd, OpenFile file, bool identified = false);
  OpenFile* Find(Handle handle);
  // True when the sharing modes of `wanted` and of an open file of the
  // same device and inode deny each other's access.
  bool SharingConflict(const OpenFile& wanted);
  // Takes out the handle being closed; `closing` is a copy of its entry.
  void Remove(Handle handle, const OpenFile& closing) {
    if (!closing.standard) ForgetIdentity(handle, closing);
    if (lastHandle_ == handle) lastFound_ = nullptr;
    handles_.erase(handle);
  }

  // The handles open, the standard ones included, in handle order.
  std::size_t size() const { return handles_.size(); }
  HandleSlots<OpenFile>::iterator begin() { return handles_.begin(); }
  HandleSlots<OpenFile>::iterator end() { return handles_.end(); }

 private:
  // An open file of `byIdentity_`.
  struct Identified {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Handle handle = 0;
  };
  // Takes a closed handle out of `byIdentity_` or `unidentified_`.
  void ForgetIdentity(Handle handle, const OpenFile& file);
  void AddIdentity(Handle handle, const OpenFile& file);
  // The open files with the identity of `file` in `byIdentity_`.
  std::span<const Identified> SameIdentity(const OpenFile& file) const;
  // The entries of `byIdentity_` from `firstLive_` on: the open files.
  std::span<const Identified> Live() const;

  HandleSlots<OpenFile> handles_;
  Handle lastHandle_ = 0;  // the handle Find found last, and its entry
  OpenFile* lastFound_ = nullptr;
  // The machine's own open files by (device, inode), for the sharing rule
  // (an open looks only at the files of the same identity), and the new
  // files whose identity is not taken yet. Kept sorted in one vector, whose
  // room stays when files close, so that an open takes no host memory.
  // The entries before `firstLive_` are of files closed since: the first
  // open file closes without moving the others.
  std::vector<Identified> byIdentity_;
  std::size_t firstLive_ = 0;
  std::vector<Handle> unidentified_;
};

}  // namespace morvalen::machine
