// The handle table (a DOS handle is the host descriptor), what the host
// tells of an open descriptor, and the sharing rule among the machine's own
// open files.
#include "machine/disk/open_handles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace morvalen::machine {

std::uint32_t OpenHandles::Identify(OpenFile& file) {
  file.identified = true;  // what the host can tell, it tells now
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return 0;
  file.device = static_cast<std::uint64_t>(info.st_dev);
  file.inode = static_cast<std::uint64_t>(info.st_ino);
  file.charDevice = S_ISCHR(info.st_mode);
  file.positioned = S_ISREG(info.st_mode) && !file.standard;
  file.terminal = file.charDevice && ::isatty(file.fd) == 1;
  struct stat null {};
  file.nullDevice =
      file.charDevice && ::stat("/dev/null", &null) == 0 && null.st_rdev == info.st_rdev;
  return static_cast<std::uint32_t>(info.st_mode);
}

void OpenHandles::EnterStandard(Handle handle, OpenFile file) {
  Identify(file);
  handles_[handle] = file;
}

Handle OpenHandles::Register(int fd, OpenFile file, bool identified) {
  file.fd = fd;
  if (!identified && file.identified) Identify(file);
  const auto handle = static_cast<Handle>(fd);
  handles_[handle] = file;
  if (file.identified) {
    AddIdentity(handle, file);
  } else {
    unidentified_.push_back(handle);
  }
  return handle;
}

namespace {

// What byIdentity_ is sorted by.
std::pair<std::uint64_t, std::uint64_t> IdentityOf(std::uint64_t device, std::uint64_t inode) {
  return {device, inode};
}

// Orders the entries of byIdentity_ against an identity, either way round,
// for the binary searches of <algorithm>.
struct IdentityOrder {
  using Identity = std::pair<std::uint64_t, std::uint64_t>;
  template <typename Known>
  bool operator()(const Known& known, const Identity& identity) const {
    return IdentityOf(known.device, known.inode) < identity;
  }
  template <typename Known>
  bool operator()(const Identity& identity, const Known& known) const {
    return identity < IdentityOf(known.device, known.inode);
  }
};

}  // namespace

std::span<const OpenHandles::Identified> OpenHandles::Live() const {
  return std::span<const Identified>(byIdentity_).subspan(firstLive_);
}

std::span<const OpenHandles::Identified> OpenHandles::SameIdentity(const OpenFile& file) const {
  const std::span<const Identified> live = Live();
  const auto [first, last] = std::equal_range(live.begin(), live.end(),
                                              IdentityOf(file.device, file.inode), IdentityOrder{});
  return {first, last};
}

void OpenHandles::AddIdentity(Handle handle, const OpenFile& file) {
  // The room of the closed files in front is taken back before the vector
  // would have to grow.
  if (firstLive_ > 0 && byIdentity_.size() == byIdentity_.capacity()) {
    byIdentity_.erase(byIdentity_.begin(),
                      byIdentity_.begin() + static_cast<std::ptrdiff_t>(firstLive_));
    firstLive_ = 0;
  }
  // After the files of the same identity, so that they stay in the order
  // they were opened.
  const std::span<const Identified> live = Live();
  const auto at = std::upper_bound(live.begin(), live.end(), IdentityOf(file.device, file.inode),
                                   IdentityOrder{});
  byIdentity_.insert(
      byIdentity_.begin() + static_cast<std::ptrdiff_t>(firstLive_) + (at - live.begin()),
      Identified{file.device, file.inode, handle});
}

void OpenHandles::ForgetIdentity(Handle handle, const OpenFile& file) {
  if (!file.identified) {
    std::erase(unidentified_, handle);
    return;
  }
  const std::span<const Identified> live = Live();
  const auto [first, last] = std::equal_range(live.begin(), live.end(),
                                              IdentityOf(file.device, file.inode), IdentityOrder{});
  const auto found = std::find_if(
      first, last, [handle](const Identified& known) { return known.handle == handle; });
  if (found == last) return;
  if (found == live.begin()) {
    // Files mostly close in the order they were opened, which is mostly the
    // order of their identities: the first one goes without a move.
    ++firstLive_;
    if (firstLive_ == byIdentity_.size()) {
      byIdentity_.clear();
      firstLive_ = 0;
    }
    return;
  }
  byIdentity_.erase(byIdentity_.begin() + static_cast<std::ptrdiff_t>(firstLive_) +
                    (found - live.begin()));
}

OpenFile* OpenHandles::Find(Handle handle) {
  // Calls come in runs on one handle (the bytes of a line, the records of a
  // file): the last one found is kept.
  if (lastFound_ != nullptr && lastHandle_ == handle) return lastFound_;
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return nullptr;
  lastHandle_ = handle;
  lastFound_ = &found->second;
  return lastFound_;
}

bool OpenHandles::SharingConflict(const OpenFile& wanted) {
  // Sharing modes: 0 compatibility (shares like "deny none" here), 1 deny
  // all, 2 deny write, 3 deny read, 4 deny none.
  auto denies = [](std::uint8_t sharing, std::uint8_t access) {
    const bool reads = access != 1;
    const bool writes = access != 0;
    switch (sharing) {
      case 1:
        return true;
      case 2:
        return writes;
      case 3:
        return reads;
      default:
        return false;
    }
  };
  for (Handle handle : unidentified_) {
    OpenFile& file = handles_.at(handle);
    // A new regular file: only its device and inode were left to take.
    const OpenFile known = file;
    Identify(file);
    file.charDevice = known.charDevice;
    file.terminal = known.terminal;
    file.nullDevice = known.nullDevice;
    AddIdentity(handle, file);
  }
  unidentified_.clear();
  for (const Identified& same : SameIdentity(wanted)) {
    const OpenFile& file = handles_.at(same.handle);
    if (denies(file.sharing, wanted.access) || denies(wanted.sharing, file.access)) return true;
  }
  return false;
}

}  // namespace morvalen::machine
