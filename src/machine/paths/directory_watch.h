// Being told of changes to host directories instead of asking: on Linux an
// inotify watch on each directory the machine relies on reports every entry
// made, removed or moved in it, and the directory's own removal or move.
// Where no watch can be had (another system, the watch limit, a network
// file system, where changes made elsewhere are not reported), the caller
// falls back to stamps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvalen::machine {

// What happened in a watched directory.
enum class WatchEvent : std::uint8_t {
  kEntryAdded,    // an entry made or moved in (`name`, `isDirectory`)
  kEntryRemoved,  // an entry removed or moved away (`name`)
  kGone,          // the directory itself was removed or moved, or the watch ended
  kOverflow,      // events were lost: nothing known of any directory holds
};

// When the watch's descriptor is made: at the first Watch (a run that never
// watches a directory neither makes nor tears one down), or at once, so that
// it comes before a descriptor of the machine's own made next that stays to
// the end (the trace file): the numbers that giving up the descriptors frees
// are then the same whenever the first watch comes.
enum class WatchOpening : std::uint8_t { kAtFirstWatch, kNow };

class DirectoryWatch {
 public:
  // Watches nothing when `enabled` is false or the host has no inotify.
  // The descriptor is tried once, when `opening` says.
  explicit DirectoryWatch(bool enabled, WatchOpening opening = WatchOpening::kAtFirstWatch);
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // The descriptor is open.
  bool available() const { return fd_ >= 0; }
  // Starts watching `directory`; the watch number, or none when this
  // directory cannot be watched (then stamps serve).
  std::optional<int> Watch(const std::string& directory);
  void Unwatch(int watch);
  // Ends every watch and closes the descriptor (or gives up making it);
  // Watch gives none from then on.
  void Close();
  // For a process about to end: the kernel takes milliseconds to tear the
  // watches down once the last descriptor of them closes, and the end of
  // the process would wait for it. A short-lived child that holds nothing
  // else takes over that last descriptor and closes it after this process
  // has ended, so whoever waits for this process does not wait for that.
  void CloseAfterExit() noexcept;

  // Hands every event that has come since the last call to `handle`, in
  // order (one read of the queue when nothing has happened).
  void Drain(const std::function<void(int watch, WatchEvent event, std::string_view name,
                                      bool isDirectory)>& handle);

 private:
  void Open();

  int fd_ = -1;
  bool wanted_ = false;  // enabled, and not yet tried to open
  bool everWatched_ = false;
};

}  // namespace morvalen::machine
