// HostDos: what the host can tell about an error report once the run is
// over: the host call that failed, the drive or directory that is missing,
// why the run-time refused the name of a test file, the open-file limit,
// how standard input ended, an unset TEMP, and where the files that stay
// are. Only the end of a failed run asks, so the look-ups here cost nothing
// on the way of a run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/disk/host_dos.h"
#include "machine/paths/paths.h"

namespace morvalen::machine {
namespace {

constexpr std::uint16_t kBadFileName = 64;
constexpr std::uint16_t kDeviceUnavailable = 68;

std::optional<std::string> ValueOf(std::span<const std::string> environment,
                                   std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return std::nullopt;
}

// A closed file that stays (its failed write closed it, or its delete was
// refused) joins the files of its directory where its name falls: the test
// files' names count up in the order they are opened, so it comes last when
// the open pass failed and first when the pass that closes them did.
void KeepClosed(std::vector<KeptFiles>& kept, const ResolvedPath& file) {
  const std::string& name = *file.existing;
  const auto group = std::find_if(kept.begin(), kept.end(), [&file](const KeptFiles& k) {
    return k.directory == file.directory();
  });
  if (group == kept.end()) {
    kept.push_back(KeptFiles{file.directory(), {name}});
    return;
  }
  const auto place = std::lower_bound(group->names.begin(), group->names.end(), name);
  if (place == group->names.end() || *place != name) group->names.insert(place, name);
}

// A descriptor of a file read here, closed with the object.
struct ReadDescriptor {
  explicit ReadDescriptor(const char* path) : fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~ReadDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  ReadDescriptor(const ReadDescriptor&) = delete;
  ReadDescriptor& operator=(const ReadDescriptor&) = delete;
  int fd;
};

// The whole of a small host file; empty when it cannot be read.
std::string FileText(const char* path) {
  const ReadDescriptor file(path);
  std::string text;
  if (file.fd < 0) return text;
  char block[4096];
  for (;;) {
    const ssize_t n = ::read(file.fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(block, static_cast<std::size_t>(n));
  }
  return text;
}

// The user's name from the host's user list (name:password:uid:...), or
// "uid N". The list is read as a file: a program linked as one piece cannot
// load the name services.
std::string OwnerName(uid_t uid) {
  const std::string users = FileText("/etc/passwd");
  const std::string wanted = std::to_string(uid);
  std::size_t start = 0;
  while (start < users.size()) {
    const std::size_t end = std::min(users.find('\n', start), users.size());
    const std::string_view line = std::string_view(users).substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first == std::string_view::npos ? first : first + 1);
    if (second == std::string_view::npos) continue;
    const std::size_t third = line.find(':', second + 1);
    if (third == std::string_view::npos) continue;
    if (line.substr(second + 1, third - second - 1) == wanted) {
      return std::string(line.substr(0, first));
    }
  }
  return "uid " + wanted;
}

}  // namespace

std::optional<std::string> HostDos::OldDosLine() const {
  if (config_.version.major >= 2) return std::nullopt;
  const std::string asked =
      ValueOf(config_.environment, "MORVALEN_DOS_VERSION").value_or(std::string{});
  return machine::OldDosLine(VersionAsked{asked, config_.version});
}

std::optional<std::string> HostDos::StdoutWriteErrorLine() const {
  if (!stdout_.failed()) return std::nullopt;
  return OutputLostLine(stdout_.failureErrno());
}

void HostDos::FindMissingDirectory(std::string_view path, DiagnosisFacts& facts) {
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = path[0];
    const auto drive = static_cast<std::uint8_t>(letter - 'A');
    const std::optional<std::string>& mount = drives_.Mount(drive);
    if (!mount) {
      facts.drive = DriveProblem{letter, std::nullopt, 0};
      return;
    }
    struct stat info {};
    if (::stat(mount->c_str(), &info) != 0) {
      facts.drive = DriveProblem{letter, *mount, errno};
      return;
    }
    if (!S_ISDIR(info.st_mode)) {
      facts.drive = DriveProblem{letter, *mount, ENOTDIR};
      return;
    }
  }
  // The first directory of the path that its parent does not hold.
  for (std::size_t end = 0; end < path.size(); ++end) {
    if (!IsSeparator(path[end]) || end == 0 || path[end - 1] == ':' || IsSeparator(path[end - 1])) {
      continue;
    }
    // The prefix is a directory when a name inside it resolves as far as
    // its directory (by exact name, case, DOS form or a named path).
    const std::string inside = std::string(path.substr(0, end)) + "\\X";
    if (resolver_.Resolve(inside, Lookup::kDirectory).DirectoryFound()) continue;
    const ResolvedPath prefix = resolver_.Resolve(path.substr(0, end), Lookup::kEntry);
    if (prefix.DirectoryFound() && !prefix.name.empty()) {
      // The entry as the user spelled it where a named path goes through it.
      const NamedPaths named(config_.environment, config_.workingDirectory);
      const std::optional<std::string_view> spelled =
          named.EntryFor(prefix.directory(), prefix.name);
      std::string host =
          prefix.existing || !spelled
              ? prefix.HostPath()
              : (prefix.directory() == "/" ? "" : prefix.directory()) + "/" + std::string(*spelled);
      struct stat info {};
      if (::stat(host.c_str(), &info) != 0) {
        facts.missingErrno = errno;
      } else {
        facts.notDirectory = !S_ISDIR(info.st_mode);
        facts.otherDirectory = !facts.notDirectory;
      }
      facts.missingDirectory = std::move(host);
      facts.dosDirectory = path.substr(0, path.find_last_of("\\/"));
    }
    break;
  }
}

void HostDos::NoteFilesHeld() {
  heldAtReport_.clear();
  for (const auto& [handle, file] : handles_) {
    struct stat info {};
    if (!file.standard && ::fstat(file.fd, &info) == 0) {
      heldAtReport_.emplace(static_cast<std::uint64_t>(info.st_dev),
                            static_cast<std::uint64_t>(info.st_ino));
    }
  }
}

void HostDos::FindKeptFiles(const ErrorReportNote& note, DiagnosisFacts& facts) {
  const uid_t self = ::geteuid();
  // The entry at the path now; false when there is none.
  auto present = [this](std::string_view path, ResolvedPath& file, struct stat& info) {
    file = resolver_.Resolve(path, Lookup::kEntry);
    return file.DirectoryFound() && file.existing && ::lstat(file.HostPath().c_str(), &info) == 0;
  };
  auto foreign = [&facts, self](const ResolvedPath& file, const struct stat& info) {
    if (info.st_uid == self) return false;
    facts.foreign.push_back(ForeignEntry{file.directory(), *file.existing, OwnerName(info.st_uid)});
    return true;
  };
  for (const std::string& open : note.openPaths) {
    ResolvedPath file;
    struct stat info {};
    if (!present(open, file, info) || foreign(file, info)) continue;
    // The file held at the report, by identity: an entry of the same name
    // that another process put there since is not this run's.
    if (!heldAtReport_.contains(
            {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)})) {
      continue;
    }
    if (facts.kept.empty() || facts.kept.back().directory != file.directory()) {
      facts.kept.push_back(KeptFiles{file.directory(), {}});
    }
    facts.kept.back().names.push_back(*file.existing);
  }
  std::vector<std::string_view> closed;
  if (!note.releasedPath.empty()) closed.push_back(note.releasedPath);
  if (lastFailedCall() && lastFailedCall()->name == "unlink") closed.push_back(note.lastPath);
  for (const std::string_view path : closed) {
    ResolvedPath file;
    struct stat info {};
    if (present(path, file, info) && !foreign(file, info)) KeepClosed(facts.kept, file);
  }
}

DiagnosisFacts HostDos::Diagnose(const ErrorReportNote& note) {
  DiagnosisFacts facts;
  facts.errorCode = note.code;
  facts.failedCall = lastFailedCall();
  facts.openFileLimit = OpenFileLimit();
  facts.addressSpaceLimit = AddressSpaceLimit();
  facts.traceOpen = trace_.enabled() && !config_.traceInMemory;
  facts.inputEnded = inputWatch_.ended();
  facts.inputEndedInLineWithLineFeed = inputWatch_.endedInLineWithLineFeed();
  facts.temp = ValueOf(config_.environment, "TEMP");
  if (const std::optional<std::string> version =
          ValueOf(config_.environment, "MORVALEN_DOS_VERSION")) {
    facts.versionAsked = VersionAsked{*version, config_.version};
  }
  // Where the files went matters once the run has named one.
  if (!facts.temp && !note.lastPath.empty()) {
    facts.unsetTempRoot = drives_.Mount(config_.currentDrive).value_or("(no directory)");
  }
  // The run-time refused the name before DOS saw it: TEMP as the program
  // saw it is the part of the name that can be at fault.
  if (!lastFailedCall() && (note.code == kBadFileName || note.code == kDeviceUnavailable)) {
    if (const std::optional<std::string> seen = ValueOf(programEnvironment_, "TEMP")) {
      RefusedName refused{*seen, ReadDosPath(*seen + "\\_T001.TMP", drives_, config_.currentDrive),
                          TempAsHostPath(*seen), 0};
      struct stat info {};
      if (refused.hostPath && ::stat(refused.hostPath->c_str(), &info) != 0) {
        refused.hostErrno = errno;
      } else if (refused.hostPath) {
        refused.hostErrno = S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
      }
      if (refused.hostErrno == 0) refused.hostPath.reset();
      if (refused.reading.fault != DosNameFault::kNone) facts.refusedName = std::move(refused);
    }
  }
  if (!lastFailedCall() && !facts.refusedName && !note.lastPath.empty()) {
    FindMissingDirectory(note.lastPath, facts);
  }
  if (tempDrive_ && note.lastPath.size() >= 2 && note.lastPath[1] == ':' &&
      note.lastPath[0] == static_cast<char>('A' + *tempDrive_)) {
    facts.dosPath = note.lastPath;
  }
  FindKeptFiles(note, facts);
  return facts;
}

}  // namespace morvalen::machine
