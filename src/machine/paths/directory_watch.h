// Being told of changes to host directories instead of asking: on Linux an
// inotify watch on each directory the machine relies on reports every entry
// made, removed or moved in it, and the directory's own removal or move.
// Where no watch can be had (another system, the watch limit, a network
// file system, where changes made elsewhere are not reported), the caller
// falls back to stamps.
#pragma once

#if defined(__linux__)
#include <sys/inotify.h>
#endif

#include <array>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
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

  // Hands every event that has come since the last call to
  // `handle(watch, event, name, isDirectory)`, in order (one read of the
  // queue when nothing has happened). A template, so that the handler is
  // called directly.
  template <typename Handle>
  void Drain(Handle&& handle);

 private:
  void Open();
  // One read of the queue into `buffer`: the bytes read, 0 when none was
  // queued (or the read failed).
  std::size_t ReadQueue(std::span<char> buffer);

  int fd_ = -1;
  bool wanted_ = false;  // enabled, and not yet tried to open
  bool everWatched_ = false;
};

template <typename Handle>
void DirectoryWatch::Drain(Handle&& handle) {
#if defined(__linux__)
  if (fd_ < 0) return;
  constexpr std::size_t kLargestEvent = sizeof(inotify_event) + NAME_MAX + 1;
  alignas(inotify_event) std::array<char, 16384> buffer;
  for (;;) {
    const std::size_t got = ReadQueue(buffer);
    if (got == 0) return;
    for (std::size_t at = 0; at + sizeof(inotify_event) <= got;) {
      inotify_event event;
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const std::string_view name =
          event.len > 0 ? std::string_view(buffer.data() + at + sizeof event) : std::string_view{};
      at += sizeof event + event.len;
      const bool isDirectory = (event.mask & IN_ISDIR) != 0;
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        handle(-1, WatchEvent::kOverflow, std::string_view{}, false);
      } else if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
        handle(event.wd, WatchEvent::kEntryAdded, name, isDirectory);
      } else if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) {
        handle(event.wd, WatchEvent::kEntryRemoved, name, isDirectory);
      } else if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) != 0) {
        handle(event.wd, WatchEvent::kGone, std::string_view{}, false);
      }
    }
    // A read hands over every queued event that fits; when the largest
    // event would still have fitted, the queue was empty behind the last
    // one, and what comes later is read at the next call.
    if (got + kLargestEvent <= buffer.size()) return;
  }
#else
  static_cast<void>(handle);
#endif
}

}  // namespace morvalen::machine
