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
// The directory part of a path is remembered once resolved, so that a run
// that works in one directory does not walk it component by component on
// every call. A remembered directory stays in use while every directory in
// which a component was found by case or DOS form keeps its stamp (the only
// host checks on the common road; an entry the user named needs none);
// whether the directory itself
// still exists is confirmed by the call that uses it: a look-up of the last
// component that succeeds confirms it, one that fails with "no such entry"
// leads to a stat of the directory, and a directory gone from the host sends
// the path through the whole resolution again.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "machine/directory_index.h"
#include "machine/dos.h"
#include "machine/drive_mounts.h"
#include "machine/named_paths.h"

namespace morvalen::machine {

struct ResolvedPath {
  // kNone when the directory of the path was found; else kPathNotFound, or
  // kNone with `hostErrno` set when the host refused to look.
  DosError error = DosError::kNone;
  int hostErrno = 0;
  std::uint8_t drive = 0;  // 0 = A
  std::string directory;   // the host directory that holds the last component
  std::string name;        // the last component as the DOS path gives it
  // The host name the last component resolved to, when an entry exists.
  std::optional<std::string> existing;
  // More than one entry equals the last component ignoring case, and none
  // has exactly its bytes.
  bool ambiguous = false;
  // What lstat told of the entry with exactly the bytes of `name`, when one
  // exists (then `existing` is `name`).
  std::optional<struct stat> exactEntry;
  // The directory is known to exist in this call (a stat of it or a look-up
  // in it succeeded). A remembered directory starts out unconfirmed.
  bool confirmed = true;
  // The stamp of `directory` when this call took it.
  std::optional<DirectoryStamp> stamp;

  bool DirectoryFound() const { return error == DosError::kNone && hostErrno == 0; }
  // The host path of the existing entry, or of `name` when there is none.
  std::string HostPath() const;
};

// What a resolution looks up besides the directory part of a path.
enum class Lookup : std::uint8_t {
  // The last component too: lstat of its exact bytes, then the directory's
  // index.
  kEntry,
  // The directory alone, known to exist when Resolve returns.
  kDirectory,
  // The directory alone, for a caller that asks the host first: a
  // remembered directory comes back unconfirmed, and the caller confirms it
  // with Confirm() before it relies on a failed look-up in it.
  kRememberedDirectory,
};

class PathResolver {
 public:
  PathResolver(const DriveMounts& drives, std::uint8_t currentDrive, DirectoryIndex& index,
               NamedPaths named)
      : drives_(drives), currentDrive_(currentDrive), index_(index), named_(std::move(named)) {}

  ResolvedPath Resolve(std::string_view dosPath, Lookup lookup);

  // Makes sure the directory of `resolved` (from Resolve of `dosPath` with
  // `lookUpLast` false) exists: a stat of it, or, when the remembered
  // directory is gone, the whole resolution again.
  void Confirm(ResolvedPath& resolved, std::string_view dosPath);

  // For a caller that asked the host for the last component's exact bytes
  // first and found no such entry (the host said "no such entry" or "not a
  // directory"): confirms the directory and looks the name up in its index;
  // a directory that is gone is resolved afresh and the name looked up there
  // as Resolve does.
  void LookUpAfterExactMiss(ResolvedPath& resolved, std::string_view dosPath);

  // Looks the last component up in the directory's index alone (its exact
  // bytes among the names, else its case variants), the directory confirmed
  // by the stat that validates the index; for a caller that does not need
  // the entry's own stat when there is no such entry.
  void LookUpInIndex(ResolvedPath& resolved, std::string_view dosPath);

 private:
  // A resolved directory part: the host directory, and each directory in
  // which a component was found other than by its exact bytes, with the
  // stamp it had then.
  struct Remembered {
    std::string host;
    std::vector<std::pair<std::string, DirectoryStamp>> inexact;
  };
  // The parsed form of a DOS path.
  struct Parsed {
    std::uint8_t drive = 0;
    bool mounted = false;
    std::string name;  // the last component
    std::string key;   // the drive and the walk, for the memory
    // A directory component is a device name: DOS finds no such directory.
    bool deviceDirectory = false;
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
  };

  // A path whose directory part is the last one's costs a compare; others
  // are taken apart by ParseFully.
  Parsed Parse(std::string_view dosPath, std::string& relativeTo);
  Parsed ParseFully(std::string_view dosPath, std::string& relativeTo) const;
  // The whole resolution of the directory part, remembered when it succeeds.
  void ResolveWalk(const Parsed& parsed, ResolvedPath& result);
  // The directory part from memory; false when nothing valid is remembered.
  bool Recall(const Parsed& parsed, ResolvedPath& result);
  void LookUpLast(ResolvedPath& result);
  // The last component among the case variants in the directory's index.
  void LookUpVariants(ResolvedPath& result);
  // Confirms a remembered directory with its stamp; false when it is gone.
  bool ConfirmStamp(ResolvedPath& resolved);
  // The whole resolution once more, the remembered directory part dropped.
  ResolvedPath Afresh(std::string_view dosPath, Lookup lookup);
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
  std::optional<ParsedDirectory> lastParsed_;
};

}  // namespace morvalen::machine
