// A remembered listing of host directories, so that looking a name up
// ignoring case, or by the DOS form of a host directory name, does not read
// the whole directory on every call. A watched directory's listing is kept
// up to date from what its watch reports and is read once per run; any
// other listing stays valid as long as the directory keeps its device, inode
// and modification time. A directory too large to list is asked about the
// case variants of one name instead.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "machine/paths/directory_watch.h"
#include "machine/paths/held_directory.h"
#include "machine/paths/name_hash_slots.h"

namespace morvalen::machine {

enum class EntryKind : std::uint8_t { kUnknown, kDirectory, kOther };

// A directory with more entries than this is large: it is never read whole
// to look up one name. Its size (st_size) tells so before any entry is read
// when it is at least kLargeDirectorySize, the size of that many entries of
// kLeastEntryBytes (an entry takes 12 bytes and up on ext4, 20 on tmpfs, so
// a directory this size holds thousands of entries, or once held them). A
// directory judged large by its size is probed name by name: the same
// answers as from a listing, found another way.
inline constexpr std::size_t kLargeDirectoryEntries = 8192;
inline constexpr std::int64_t kLeastEntryBytes = 24;
inline constexpr std::int64_t kLargeDirectorySize =
    static_cast<std::int64_t>(kLargeDirectoryEntries) * kLeastEntryBytes;

// What tells one state of a host directory from the next: the directory
// itself (device, inode) and its modification time.
// For a watched directory the time is not asked for: the count of changes
// reported for it stands in its place (at least 1; 0 in a stamp from stat).
struct DirectoryStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;
  std::uint64_t changes = 0;
  bool operator==(const DirectoryStamp&) const = default;
  bool FromWatch() const { return changes != 0; }
};

// The stamp of a directory from what stat told of it.
DirectoryStamp StampFrom(const struct stat& info);

// How the index learns that a directory changed.
enum class ChangeNotice : std::uint8_t {
  kWatch,   // inotify where it can be had, stamps elsewhere
  kStamps,  // stamps only
};

class DirectoryIndex {
 public:
  explicit DirectoryIndex(ChangeNotice notice = ChangeNotice::kWatch,
                          WatchOpening opening = WatchOpening::kAtFirstWatch);

  // The stamp of `directory` now: for a watched directory what the watch
  // has told, else one stat; none when it is not a directory.
  std::optional<DirectoryStamp> StampOf(const std::string& directory);

  // Takes in what the watches have reported since the last time. Every
  // answer that depends on it (a stamp, a listing) takes it in first: once
  // per operation, and before every such answer outside one. An operation
  // that goes by exact names alone leaves the reports queued for the next
  // one that asks.
  void Refresh() {
    if (stepDepth_ > 0 && refreshedInStep_) return;
    TakeReports();
  }

  // Names of `directory` equal to `name` ignoring case. With
  // `directoriesOnly`, only entries that are directories. `known` is the
  // directory's stamp when the caller has just taken it (saves a stat).
  std::vector<std::string> CaseVariants(const std::string& directory, std::string_view name,
                                        bool directoriesOnly,
                                        const DirectoryStamp* known = nullptr);
  // Names of the directories in `directory` whose DOS form is `dosName`.
  std::vector<std::string> DosFormMatches(const std::string& directory, std::string_view dosName);
  // Every name of `directory` in the host's order; empty when it cannot be
  // read.
  std::vector<std::string> Names(const std::string& directory);

  // The DOS calls between BeginStep and EndStep belong to one operation of
  // the program. A directory's stamp taken in it stands for the rest of it:
  // a change another process makes meanwhile is as if made just after the
  // operation. The machine's own creates and deletes take a new stamp, and
  // anything that waits for the user (a critical error, a key) drops them
  // all. Steps may nest; outside one, every stamp is taken afresh.
  void BeginStep() { ++stepDepth_; }
  // The process ends next: the watches are removed, so that no event of
  // a later run is queued for them, and the descriptor is handed over (see
  // DirectoryWatch::CloseAfterExit).
  void CloseWatchAfterExit() noexcept;
  // The host refused a descriptor for a DOS open or create: the index gives
  // up the descriptors it holds for itself (the watch, the large
  // directories' descriptors) and goes on with stamps and probes by path
  // for the rest of the run. False when it held none.
  bool GiveUpDescriptors();
  void EndStep() {
    if (stepDepth_ > 0) --stepDepth_;
    if (stepDepth_ == 0) ForgetStepStamps();
  }
  void ForgetStepStamps() {
    ++stepStampsEpoch_;
    stepStampsKept_ = 0;
    stepEntryKept_ = false;
    stepProbe_.reset();
    refreshedInStep_ = false;
  }
  void ForgetStepStamp(const std::string& directory) {
    ForgetStepEntries(directory);
    ++stepStampsEpoch_;
    if (stepStampsKept_ > 0) DropStepStamp(directory);
  }
  // Changes whenever a stamp kept for the step is dropped, and
  // when the outermost step ends: while it stays the same within a step,
  // StepStamp gives every directory it has answered for the same answer.
  std::uint64_t stepStampsEpoch() const { return stepStampsEpoch_; }
  bool InStep() const { return stepDepth_ > 0; }
  // What lstat told of a regular file at `hostPath` earlier in this step,
  // kept for one later call of the same step that needs only its type and
  // mode bits (the machine's own creates and deletes drop it). The index
  // takes `hostPath`'s string for its own, and leaves its last one there
  // (whose content then means nothing), so that no path is copied.
  void KeepStepEntry(std::string& hostPath, const struct stat& info);
  std::optional<struct stat> TakeStepEntry(const std::string& hostPath);
  // The stamp of `directory`: the one taken earlier in this step, or a new
  // one (one stat).
  std::optional<DirectoryStamp> StepStamp(const std::string& directory);

  // The stamp the remembered listing of `directory` was taken at (or last
  // brought up to date by what its watch reported); none without one.
  std::optional<DirectoryStamp> ListingStamp(const std::string& directory) const;

  // The machine itself created or removed `name` in `directory`. A watched
  // directory's listing takes the change in at once (the watch reports it
  // again, in its order among other processes' changes); any other listing
  // is read again when next needed, since its stamp cannot tell our change
  // from another's.
  void NoteCreated(const std::string& directory, const std::string& name);
  void NoteRemoved(const std::string& directory, const std::string& name);

  // The host's reason when the last listing asked for could not be read
  // (too many open files, no memory); 0 once taken or when it was read.
  int TakeListError() { return std::exchange(listErrno_, 0); }
  // The directory whose listing the host refused last (empty for none).
  const std::string& listErrorDirectory() const { return listErrorDirectory_; }

  // Listings read from the host so far (each read is a scan of one
  // directory).
  std::uint64_t scans() const { return scans_; }

 private:
  using Stamp = DirectoryStamp;
  struct Entry {
    std::string name;
    EntryKind kind = EntryKind::kUnknown;
    bool removed = false;
  };
  struct Listing {
    Stamp stamp;
    std::vector<Entry> entries;
    // Entries by a hash of their upper-cased name (no copy of the name is
    // kept: a directory of 100,000 names is listed without a string made
    // per name).
    NameHashSlots byUpper;
    // Entries by their DOS form, made the first time a directory component
    // is looked up by it.
    std::unordered_map<std::string, std::vector<std::size_t>> byDosForm;
    bool dosFormsMade = false;
    // Counts the entries added: a name found missing from the listing stays
    // missing until one is (see NoMatch).
    std::uint64_t added = 0;
  };

  // A directory being watched: which one it is and how often it changed.
  struct Watched {
    int watch = -1;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t changes = 0;
  };
  using WatchedEntry = std::pair<const std::string, Watched>;

  // Where the index keeps what it knows of one directory path: its watch
  // entry and its listing, either absent.
  struct Known {
    WatchedEntry* watched = nullptr;
    Listing* listing = nullptr;
  };
  // What the index keeps of `directory`. The calls of one operation mostly
  // ask about one directory: the last answer serves again, without a
  // look-up by its path, until a watch entry or a listing is made or
  // forgotten (see LayoutChanged).
  Known& Look(const std::string& directory) {
    // The common answer inline, the look-up by path out of line.
    if (lookedLayout_ == layout_ && lookedPath_ == directory) return looked_;
    return LookUp(directory);
  }
  Known& LookUp(const std::string& directory);
  // Look for the directory of a watch entry: while Look's last answer holds
  // that very entry, it serves without comparing the path.
  Known& LookWatched(WatchedEntry& entry) {
    if (lookedLayout_ == layout_ && looked_.watched == &entry) return looked_;
    return Look(entry.first);
  }
  // The watch entry of watch number `watch`, or nullptr. The reports mostly
  // concern the directory Look answered for last: its entry serves without
  // a search by number while Look's answer holds.
  WatchedEntry* WatchedNumbered(int watch) {
    if (lookedLayout_ == layout_ && looked_.watched != nullptr &&
        looked_.watched->second.watch == watch) {
      return looked_.watched;
    }
    const auto number = watchedByNumber_.find(watch);
    return number == watchedByNumber_.end() ? nullptr : number->second;
  }
  // Every change to which directories have a watch entry or a listing
  // passes here: it ends what Look remembered.
  void LayoutChanged() {
    ++layout_;
    ownChange_.listing = nullptr;
  }
  void EraseListing(const std::string& directory);

  // The machine's own last change to a watched listing, which its watch
  // reports again: that report finds the listing showing it already, and
  // leaves its names alone (the count of changes still counts it).
  struct OwnChange {
    const Listing* listing = nullptr;  // none once the layout changes
    std::string name;
  };
  void NoteOwnChange(const Listing& listing, std::string_view name);
  // True when the watch's report on `name` in `listing` is the first one of
  // that name since the own change noted last; every report ends the note.
  bool TakeOwnChange(const Listing& listing, std::string_view name) {
    // The first report of the name after the note: the machine's own
    // change, or a change another process made to the name before it, which
    // the own change has superseded. Either way the listing shows the name
    // as it is.
    const bool own = ownChange_.listing == &listing && ownChange_.name == name;
    // Any report ends it: a later report of the same name is another change.
    ownChange_.listing = nullptr;
    return own;
  }

  Listing* Current(const std::string& directory, const Stamp* known = nullptr);
  // Current when `directory` has no listing taken at `stamp` (`found` is
  // the one it has, or nullptr): the listing read again, or none.
  Listing* ListingAnew(const std::string& directory, const Stamp& stamp, Listing* found);
  // Reads the listing of `directory`; none when it holds more entries than
  // are worth keeping (then its names are probed one by one) or cannot be
  // read.
  std::optional<Listing> ReadListing(const std::string& directory, const Stamp& stamp);
  // The names among the case variants of `name` that exist in `directory`
  // (a probe of each), for a directory too large to list.
  std::vector<std::string> ProbeVariants(const std::string& directory, std::string_view name,
                                         bool directoriesOnly);
  // ProbeVariants, answered from the probes of the same name made earlier in
  // this step while the directory has not changed.
  std::vector<std::string> StepProbe(const std::string& directory, std::string_view name,
                                     bool directoriesOnly);
  // The directories of a directory too large to list whose DOS form is
  // `dosName`, read in one pass that keeps only those.
  std::vector<std::string> ScanForDosForm(const std::string& directory, std::string_view dosName);
  // Refresh's work when it has any: what the watch reported, taken in.
  void TakeReports();
  void WatchReported(int watch, WatchEvent event, std::string_view name, bool isDirectory);
  void ForgetWatches();
  void WatchAncestors(const std::string& directory);
  // Forgets the watched directories at `path` and below it.
  void ForgetBelow(const std::string& path);
  // Makes `directory` a watched directory (the layout changes).
  void AddWatched(const std::string& directory, const Watched& watched);
  static void AddName(Listing& listing, std::string_view name, EntryKind kind);
  static void RemoveName(Listing& listing, std::string_view name);
  static void AddEntry(Listing& listing, Entry entry, std::uint64_t upperHash);
  // Indexes of the live entries equal to `name` ignoring case, in the
  // listing's order, into `indexes` (the caller's, which keeps its room).
  static void SameIgnoringCase(const Listing& listing, std::string_view name,
                               std::vector<std::uint32_t>& indexes);
  static bool IsDirectory(const std::string& directory, Entry& entry);

  // Keeps the step's stamp of `directory`, which has none kept yet.
  void KeepStepStamp(const std::string& directory, const Stamp& stamp);
  // What the step kept of the entries and probes in `directory`, dropped.
  void ForgetStepEntries(const std::string& directory) {
    stepEntryKept_ = false;
    if (stepProbe_ && stepProbe_->directory == directory) stepProbe_.reset();
  }
  // The stamp kept for `directory` in this step, if any, dropped.
  void DropStepStamp(const std::string& directory);
  // After the machine's own change in `directory`: the listing to bring up
  // to date, or nullptr when there is none to keep.
  Listing* ListingAfterOwnChange(const std::string& directory);

  DirectoryWatch watch_;
  std::unordered_map<std::string, Watched> watched_;
  // The entries of watched_ by their watch number (an entry of watched_
  // stays where it is until it is erased, and is erased from both).
  std::unordered_map<int, WatchedEntry*> watchedByNumber_;
  // No path in watched_ is longer than this (it only grows).
  std::size_t longestWatched_ = 0;
  std::map<std::string, Listing> listings_;
  // What Look answered last, for `lookedPath_`, while `lookedLayout_` is
  // layout_ (0: nothing remembered).
  std::uint64_t layout_ = 1;
  std::uint64_t lookedLayout_ = 0;
  std::string lookedPath_;
  Known looked_;
  OwnChange ownChange_;
  // A directory found too large to list: the stamp it had then (only its
  // device and inode count), and a descriptor of it to probe names from.
  struct Large {
    Stamp stamp;
    HeldDirectory held;
  };
  std::map<std::string, Large> large_;
  bool refreshedInStep_ = false;
  int stepDepth_ = 0;
  std::uint64_t stepStampsEpoch_ = 0;
  // The first stepStampsKept_ hold this step's stamps; the strings of the
  // others keep their room for the steps to come, so that a step takes no
  // memory of the host.
  std::vector<std::pair<std::string, Stamp>> stepStamps_;
  std::size_t stepStampsKept_ = 0;
  // The entry KeepStepEntry kept, when stepEntryKept_; its path's string
  // keeps its room from step to step.
  std::string stepEntryPath_;
  struct stat stepEntry_ {};
  bool stepEntryKept_ = false;
  std::string belowPath_;                // WatchReported's path of an entry that changed
  std::vector<std::uint32_t> sameCase_;  // CaseVariants' indexes of one name
  // The name CaseVariants last found in no case in a listing. It stays
  // missing while that listing is the same (the layout has not changed,
  // which every listing read, replaced or dropped changes) and has had no
  // entry added: an operation mostly asks about a new name twice before it
  // makes it.
  struct NoMatch {
    const Listing* listing = nullptr;
    std::uint64_t layout = 0;
    std::uint64_t added = 0;
    std::string name;
  };
  NoMatch noMatch_;
  // The case variants of one name probed in a large directory in this step.
  struct StepProbed {
    std::string directory;
    std::string name;
    bool directoriesOnly = false;
    std::vector<std::string> found;
  };
  std::optional<StepProbed> stepProbe_;
  std::uint64_t scans_ = 0;
  int listErrno_ = 0;
  std::string listErrorDirectory_;
  void NoteListError(int hostErrno, const std::string& directory) {
    listErrno_ = hostErrno;
    listErrorDirectory_ = directory;
  }
  // Set once the descriptors are given up: no new one is held.
  bool descriptorsGivenUp_ = false;
};

}  // namespace morvalen::machine
