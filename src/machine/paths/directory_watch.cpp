#include "machine/paths/directory_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

namespace morvalen::machine {
namespace {

#if defined(__linux__)
constexpr std::uint32_t kWatched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_EXCL_UNLINK;

// File systems where another machine may change a directory without the
// kernel here hearing of it.
bool RemoteFileSystem(const std::string& directory) {
  struct statfs info {};
  if (::statfs(directory.c_str(), &info) != 0) return true;
  constexpr long kCifs = 0xFF534D42;
  constexpr long kSmb2 = 0xFE534D42;
  constexpr long kFuse = 0x65735546;
  constexpr long kCeph = 0x00C36400;
  constexpr long kAfs = 0x5346414F;
  const long type = static_cast<long>(info.f_type);
  return type == NFS_SUPER_MAGIC || type == SMB_SUPER_MAGIC || type == kCifs || type == kSmb2 ||
         type == kFuse || type == kCeph || type == kAfs || type == CODA_SUPER_MAGIC;
}
#endif

}  // namespace

DirectoryWatch::DirectoryWatch(bool enabled, WatchOpening opening) {
#if defined(__linux__)
  wanted_ = enabled;
  if (wanted_ && opening == WatchOpening::kNow) Open();
#else
  static_cast<void>(enabled);
  static_cast<void>(opening);
#endif
}

void DirectoryWatch::Open() {
#if defined(__linux__)
  wanted_ = false;
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return;
  // The machine's own descriptors stay clear of the standard handles.
  if (fd <= 2) {
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
  } else {
    fd_ = fd;
  }
#endif
}

DirectoryWatch::~DirectoryWatch() {
  if (fd_ >= 0) ::close(fd_);
}

#if defined(__linux__)
namespace {

// What the child of CloseAfterExit holds, and the stack it runs on: it
// shares this process's memory (CLONE_VM), so both must outlive the call,
// and neither is touched by this process once the child runs.
struct HandOff {
  int watch = -1;
  int parentGone = -1;
};
HandOff handOff;
alignas(64) std::array<std::byte, 16384> handOffStack;

int HoldUntilParentEnds(void* given) {
  const HandOff& held = *static_cast<const HandOff*>(given);
  // Nothing but the watch and the pipe: no terminal, no pipe of the
  // caller, no test file is held open past this process's end.
  const auto low = static_cast<unsigned>(std::min(held.watch, held.parentGone));
  const auto high = static_cast<unsigned>(std::max(held.watch, held.parentGone));
  if (low > 0) ::close_range(0, low - 1, 0);
  if (high > low + 1) ::close_range(low + 1, high - 1, 0);
  ::close_range(high + 1, ~0U, 0);
  char byte = 0;
  while (::read(held.parentGone, &byte, 1) < 0 && errno == EINTR) {
  }
  ::_exit(0);
}

// Valgrind makes only children that copy the memory (fork) or threads, and
// ends a program that asks for another kind; it is known by the libraries
// it preloads into the program.
bool UnderValgrind() {
  const char* preloaded = std::getenv("LD_PRELOAD");
  return preloaded != nullptr && std::strstr(preloaded, "vgpreload") != nullptr;
}

// The child of CloseAfterExit: a copy of this process's memory under
// valgrind, else a share of it.
pid_t MakeHoldingChild() {
  if (UnderValgrind()) {
    const pid_t child = ::fork();
    if (child == 0) HoldUntilParentEnds(&handOff);
    return child;
  }
  return ::clone(HoldUntilParentEnds, handOffStack.data() + handOffStack.size(), CLONE_VM | SIGCHLD,
                 &handOff);
}

}  // namespace
#endif

void DirectoryWatch::CloseAfterExit() noexcept {
#if defined(__linux__)
  // Without a watch ever set, the descriptor closes at once.
  if (fd_ < 0 || !everWatched_) return;
  // The child reads until this process's end closes the pipe's other end;
  // this process's copy of the watch is then not the last one.
  int parentGone[2];
  if (::pipe2(parentGone, O_CLOEXEC) != 0) return;
  handOff = HandOff{fd_, parentGone[0]};
  sigset_t all{};
  sigset_t before{};
  ::sigfillset(&all);
  // No handler of this process may run in the child.
  ::sigprocmask(SIG_SETMASK, &all, &before);
  // The child shares this process's memory, so that making it copies no
  // page table; it runs on a small stack of its own and touches nothing
  // else of this process's memory. Not vfork: this process would wait for
  // the child, which waits for this process.
  const pid_t child = MakeHoldingChild();
  ::close(parentGone[0]);
  if (child < 0) ::close(parentGone[1]);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
#endif
}

std::optional<int> DirectoryWatch::Watch(const std::string& directory) {
#if defined(__linux__)
  if (wanted_) Open();
  if (fd_ < 0 || RemoteFileSystem(directory)) return std::nullopt;
  const int watch = ::inotify_add_watch(fd_, directory.c_str(), kWatched);
  if (watch < 0) return std::nullopt;
  everWatched_ = true;
  return watch;
#else
  static_cast<void>(directory);
  return std::nullopt;
#endif
}

void DirectoryWatch::Close() {
  wanted_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void DirectoryWatch::Unwatch(int watch) {
#if defined(__linux__)
  if (fd_ >= 0) ::inotify_rm_watch(fd_, watch);
#else
  static_cast<void>(watch);
#endif
}

std::size_t DirectoryWatch::ReadQueue(std::span<char> buffer) {
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    return got <= 0 ? 0 : static_cast<std::size_t>(got);
  }
}

}  // namespace morvalen::machine
