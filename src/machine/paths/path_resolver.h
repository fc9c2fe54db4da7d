// From a DOS path to a host path. Both "\" and "/" separate and empty
// components are skipped; a relative path starts from the host working
// directory as the host spells it. Each directory component resolves to the
// entry on a path the user named at that place when the component stands
// for it (see named_paths.h), else to the entry with exactly its bytes, else
// to the one directory equal to it ignoring case, else to the one directory
// whose DOS form it is; two candidates at a step mean not found. The last
// component of a file resolves only by exact bytes or by being the one entry
// equal to it ignoring case.
//
// A directory keeps its identity: once the directory part of a path has
// resolved, the host directory it reached (device and inode) is the one
// every later resolution of that path must reach, else the path is not
// found. The directory is held by a descriptor, so that the calls on its
// files act in it (the *at calls) even should it be moved meanwhile.
//
// The directory part of a path is remembered once resolved, so that a run
// that works in one directory does not walk it component by component on
// every call. A remembered directory stays in use while every directory in
// which a component was found by case or DOS form keeps its stamp, and its
// own stamp (what the watch told, else one stat) still shows the directory
// first reached; when it does not, the path is walked again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "machine/dos.h"
#include "machine/paths/directory_index.h"
#include "machine/paths/dos_devices.h"
#include "machine/paths/drive_mounts.h"
#include "machine/paths/held_directory.h"
#include "machine/paths/named_paths.h"

namespace morvalen::machine {

struct ResolvedPath {
  // kNone when the directory of the path was found; else kPathNotFound, or
  // kNone with `hostErrno` set when the host refused to look.
  DosError error = DosError::kNone;
  int hostErrno = 0;
  std::uint8_t drive = 0;  // 0 = A
  std::string name;        // the last component as the DOS path gives it
  // The host name the last component resolved to, when an entry exists.
  std::optional<std::string> existing;
  // More than one entry equals the last component ignoring case, and none
  // has exactly its bytes.
  bool ambiguous = false;
  // What lstat told of the entry with exactly the bytes of `name`, when one
  // exists (then `existing` is `name`).
  std::optional<struct stat> exactEntry;
  // The stamp of `directory` when this call took it.
  std::optional<DirectoryStamp> stamp;
  // The descriptor of `directory` when the machine holds one, else -1. It
  // stays open until the resolver's next Resolve or GiveUpDescriptors.
  int heldFd = -1;
  // The device the last component names (DeviceOfPath), told whether or
  // not the directory was found: such a path stands for the device, and
  // the caller looks at no file of that name.
  std::optional<DosDevice> device;

  bool DirectoryFound() const { return error == DosError::kNone && hostErrno == 0; }
  // The host directory that holds the last component (empty when none was
  // found). It is the resolver's own record of the directory, not a copy:
  // it holds until the resolver's next Resolve.
  const std::string& directory() const { return *directory_; }
  void SetDirectory(const std::string& directory) { directory_ = &directory; }
  // Back to a fresh result; the strings keep their room.
  void Clear();
  // The host path of the existing entry, or of `name` when there is none.
  std::string HostPath() const;
  // The same entry for the *at calls: the directory they start from (the
  // held descriptor, else the working directory) and the path from there.
  int At() const;
  // The path is the name alone (no copy of it) when the directory is held.
  struct AtPathText {
    std::string joined;
    const std::string* name = nullptr;
    const char* c_str() const { return name != nullptr ? name->c_str() : joined.c_str(); }
  };
  AtPathText AtPath() const;

 private:
  static const std::string& NoDirectory();
  const std::string* directory_ = &NoDirectory();
};

// What a resolution looks up besides the directory part of a path.
enum class Lookup : std::uint8_t {
  // The last component too: lstat of its exact bytes, then the directory's
  // index.
  kEntry,
  // The directory alone, known to be the one the path first reached when
  // Resolve returns.
  kDirectory,
};

class PathResolver {
 public:
  PathResolver(const DriveMounts& drives, std::uint8_t currentDrive, DirectoryIndex& index,
               NamedPaths named)
      : drives_(drives), currentDrive_(currentDrive), index_(index), named_(std::move(named)) {}

  ResolvedPath Resolve(std::string_view dosPath, Lookup lookup);
  // The same into a result of the caller's, whose strings keep their room
  // from call to call (an operation resolves a path without taking memory
  // of the host).
  void Resolve(std::string_view dosPath, Lookup lookup, ResolvedPath& result);

  // For a caller that asked the host for the last component's exact bytes
  // first and found no such entry: looks the name up in the directory's
  // index among its case variants.
  void LookUpAfterExactMiss(ResolvedPath& resolved);

  // The look-up of the last component that Lookup::kEntry adds, for a
  // caller that resolved the directory part first (to tell a device).
  void LookUpEntry(ResolvedPath& resolved);

  // Looks the last component up in the directory's index alone (its exact
  // bytes among the names, else its case variants); for a caller that does
  // not need the entry's own stat when there is no such entry.
  void LookUpInIndex(ResolvedPath& resolved);

  // The host refused a descriptor for a DOS open or create: the held
  // directories are let go, and paths are resolved without holding any for
  // the rest of the run (the identities still hold, checked by stat). False
  // when none was held.
  bool GiveUpDescriptors();

 private:
  // Which host directory a path's directory part first reached.
  struct Identity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const Identity&) const = default;
  };
  // A resolved directory part: the host directory, and each directory in
  // which a component was found other than by its exact bytes, with the
  // stamp it had then.
  struct Remembered {
    std::string host;
    std::vector<std::pair<std::string, DirectoryStamp>> inexact;
    Identity identity;
    HeldDirectory held;
  };
  // The parsed form of a DOS path.
  struct Parsed {
    std::uint8_t drive = 0;
    bool mounted = false;
    // The last component: in the DOS path, or in the working directory the
    // caller of Parse holds.
    std::string_view name;
    std::string key;  // the drive and the walk, for the memory
    // The last parse's key, when this path's directory part is the last
    // one's (valid until the next Parse).
    const std::string* sharedKey = nullptr;
    const std::string& Key() const { return sharedKey != nullptr ? *sharedKey : key; }
    // The directory part is the one lastParsed_ holds (then what it was
    // resolved to last is kept there).
    bool last = false;
    // A directory component is a device name: DOS finds no such directory.
    bool deviceDirectory = false;
    // The device the last component names.
    std::optional<DosDevice> device;
    // The directory components; taken apart only when `walkKnown` (a path
    // in the directory of the last one parsed is not taken apart again).
    bool walkKnown = false;
    std::vector<std::string_view> walk;
    std::string_view source;  // the DOS path
  };
  // What the directory part of the last path parsed came to.
  struct ParsedDirectory {
    std::string prefix;  // the path up to its last separator
    std::uint8_t drive = 0;
    bool mounted = false;
    std::string key;
    bool deviceDirectory = false;
    // What `key` was resolved to last, while it is remembered (nullptr once
    // it is forgotten).
    Remembered* remembered = nullptr;
  };

  // A path whose directory part is the last one's costs a compare; others
  // are taken apart by ParseFully.
  Parsed Parse(std::string_view dosPath, std::string& relativeTo);
  // The last component of a plain name behind the last directory part
  // parsed; none for any other path.
  std::optional<std::string_view> NameBehindLast(std::string_view dosPath) const;
  // The common road: a path behind the last directory part, resolved from
  // what that part is remembered to have reached (no Parsed is made).
  // False when nothing valid is remembered for it.
  bool RecallBehindLast(std::string_view dosPath, ResolvedPath& result);
  Parsed ParseFully(std::string_view dosPath, std::string& relativeTo) const;
  // The whole resolution of the directory part, remembered when it succeeds.
  void ResolveWalk(const Parsed& parsed, ResolvedPath& result);
  // The directory part from memory; false when nothing valid is remembered.
  bool Recall(const Parsed& parsed, ResolvedPath& result, const Remembered*& recalled);
  // What `kept` reached, into `result`, when it still holds: the stamps of
  // the directories found other than by their exact bytes are as they
  // were, and the directory is the one the path first reached.
  bool StillValid(const Remembered& kept, ResolvedPath& result);
  // Everything but the look-up of the last component; false when the
  // directory part was not found.
  bool ResolveDirectoryPart(std::string_view dosPath, ResolvedPath& result);
  // The same path as the last one Recall found in this step, while the
  // index's step stamps stay as they were: what it came to then.
  bool RecallSamePath(std::string_view dosPath, ResolvedPath& result) const;
  // `name` is the last component, a part of `dosPath`.
  void KeepSamePath(std::string_view dosPath, std::string_view name, const Remembered& kept,
                    const ResolvedPath& result);
  void LookUpLast(ResolvedPath& result);
  // The last component among the case variants in the directory's index.
  void LookUpVariants(ResolvedPath& result);
  // The directory a walk reached: held, its identity checked against the
  // one the path first reached, and remembered.
  void Settle(const Parsed& parsed, Remembered remembered, ResolvedPath& result);
  // The resolution of the directory part a caller of Recall or Settle
  // parsed, kept for the next path with the same directory part.
  void KeepForLast(const Parsed& parsed, Remembered& remembered);
  // What is remembered goes: all of it, or the one entry.
  void ForgetRemembered();
  void ForgetRemembered(std::unordered_map<std::string, Remembered>::iterator found);
  // The spelling of `name` to try first in `parent`: the named entry it
  // stands for, when that one wins over the exact bytes, else `name`.
  std::string_view FirstSpelling(const std::string& parent, std::string_view name) const;
  std::optional<std::string> ResolveDirectory(const std::string& parent, std::string_view name,
                                              int& hostErrno, Remembered& remembered);

  const DriveMounts& drives_;
  std::uint8_t currentDrive_;
  DirectoryIndex& index_;
  NamedPaths named_;
  std::unordered_map<std::string, Remembered> remembered_;
  // Kept for the whole run, also when the memory above is cleared.
  std::unordered_map<std::string, Identity> identities_;
  bool descriptorsGivenUp_ = false;
  std::optional<ParsedDirectory> lastParsed_;
  // What RecallSamePath gives back, valid while `samePathKept_`.
  // `kept` stays in remembered_ while samePathKept_: any resolution of
  // another path, and any change to what is remembered, ends it first.
  struct SamePath {
    std::string source;
    std::uint64_t stepStampsEpoch = 0;
    std::uint8_t drive = 0;
    const Remembered* kept = nullptr;
    std::size_t nameAt = 0;  // the last component in `source`
    std::size_t nameLength = 0;
    std::optional<DirectoryStamp> stamp;
    std::optional<DosDevice> device;
  };
  SamePath samePath_;
  bool samePathKept_ = false;
  std::string exactPath_;  // LookUpLast's host path of the last component
};

}  // namespace morvalen::machine
