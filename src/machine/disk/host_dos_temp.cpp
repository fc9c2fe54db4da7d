// HostDos: the directory named in TEMP, as the program sees it. TEMP is the
// one place where the user names a directory for the program, and a Linux
// user names a host directory there. Where the program can use the name as a
// DOS path (the run-time accepts it, and it leads to that same directory),
// the program sees it unchanged. Where it cannot (a hidden directory, a name
// with characters or dots that DOS refuses, a path longer than a DOS path
// may be, a device name on the way, a current directory DOS cannot report),
// the machine gives the directory a drive of its own, as SUBST does, and the
// program sees TEMP as that drive. A letter the user mounted is never taken.
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "machine/disk/host_dos.h"
#include "machine/paths/paths.h"

namespace morvalen::machine {
namespace {

constexpr std::string_view kTempEntry = "TEMP=";
// Any name of the program's test files: the rules read all of them alike.
constexpr std::string_view kTestFile = "\\_T001.TMP";

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

std::optional<std::string> HostDos::TempAsHostPath(std::string_view value) const {
  // A value written as a DOS path (a drive, or a "\" in it) is the user's
  // DOS path and meets the run-time's rules as it stands.
  if (value.empty() || value.find('\\') != std::string_view::npos) return std::nullopt;
  if (value.size() >= 2 && value[1] == ':') return std::nullopt;
  if (value.starts_with('/')) return std::string(value);
  return config_.workingDirectory + "/" + std::string(value);
}

bool HostDos::ReachedAsItStands(std::string_view temp, const struct stat& named) {
  const DosPathReading reading =
      ReadDosPath(std::string(temp) + std::string(kTestFile), drives_, config_.currentDrive);
  // A name the run-time refuses has no DOS path, and a path that does not
  // resolve no directory: stat refuses both.
  // The resolution's own stamp of the directory saves a stat where it has one.
  const ResolvedPath resolved = resolver_.Resolve(reading.path, Lookup::kDirectory);
  if (resolved.stamp) {
    return resolved.stamp->device == static_cast<std::uint64_t>(named.st_dev) &&
           resolved.stamp->inode == static_cast<std::uint64_t>(named.st_ino);
  }
  struct stat reached {};
  return ::stat(resolved.directory().c_str(), &reached) == 0 && SameEntry(reached, named);
}

void HostDos::PresentTemp() {
  programEnvironment_ = config_.environment;
  const auto entry = std::find_if(programEnvironment_.begin(), programEnvironment_.end(),
                                  [](const std::string& e) { return e.starts_with(kTempEntry); });
  if (entry == programEnvironment_.end()) return;
  const std::string value = entry->substr(kTempEntry.size());
  const std::optional<std::string> host = TempAsHostPath(value);
  if (!host) return;
  struct stat named {};
  if (::stat(host->c_str(), &named) != 0 || !S_ISDIR(named.st_mode)) return;
  if (ReachedAsItStands(value, named)) return;
  // The last letter no mount holds.
  std::uint8_t drive = kDriveCount;
  while (drive > 0 && drives_.Mount(static_cast<std::uint8_t>(drive - 1))) --drive;
  if (drive == 0) return;
  --drive;
  drives_.Substitute(drive, *host);
  tempDrive_ = drive;
  const std::string letter = std::string(1, static_cast<char>('A' + drive)) + ":";
  *entry = std::string(kTempEntry) + letter;
  if (trace_.enabled()) {
    trace_.Line("TEMP " + TraceQuote(value) + " is drive " + letter +
                ", the program sees TEMP=" + letter);
  }
}

}  // namespace morvalen::machine
