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
  struct stat info;        // fstat fills it in whole, or it is not used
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
  handles_.Put(handle, file);
}

Handle OpenHandles::Register(int fd, const OpenFile& wanted, bool identified) {
  // The entry is made in its slot, and learns its descriptor there.
  const auto handle = static_cast<Handle>(fd);
  OpenFile& file = handles_.Put(handle, wanted);
  file.fd = fd;
  if (!identified && file.identified) Identify(file);
  if (keptByIdentity_) KeepIdentity(handle, file);
  return handle;
}

void OpenHandles::KeepIdentity(Handle handle, const OpenFile& file) {
  if (file.identified) {
    byIdentity_.Add(handle, file.device, file.inode);
  } else {
    unidentified_.push_back(handle);
  }
}

void OpenHandles::ForgetIdentity(Handle handle, const OpenFile& file) {
  if (!file.identified) {
    std::erase(unidentified_, handle);
    return;
  }
  byIdentity_.Remove(handle);
}

bool OpenHandles::SharingConflict(const OpenFile& wanted) {
  // Sharing modes: 0 compatibility (shares like "deny none" here), 1 deny
  // all, 2 deny write, 3 deny read, 4 deny none.
  if (!keptByIdentity_) {
    // An open whose sharing mode denies anything comes here before it is
    // registered, and starts the keeping: until then no file open denies
    // anything, and `wanted` can conflict only if it does.
    if (wanted.sharing < 1 || wanted.sharing > 3) return false;
    keptByIdentity_ = true;
    for (const auto& [handle, file] : handles_) {
      if (!file.standard) KeepIdentity(handle, file);
    }
  }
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
    byIdentity_.Add(handle, file.device, file.inode);
  }
  unidentified_.clear();
  return byIdentity_.AnyOf(wanted.device, wanted.inode, [&](Handle same) {
    const OpenFile& file = handles_.at(same);
    return denies(file.sharing, wanted.access) || denies(wanted.sharing, file.access);
  });
}

}  // namespace morvalen::machine
