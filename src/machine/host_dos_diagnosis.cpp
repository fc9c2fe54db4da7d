// HostDos: what the host can tell about an error report once the run is
// over: the host call that failed, the directory that is missing, the
// open-file limit, how standard input ended, an unset TEMP, and where the
// files that stay are. Only the end of a failed run asks, so the look-ups
// here cost nothing on the way of a run.
#include <algorithm>
#include <string_view>
#include <vector>

#include "machine/dos_names.h"
#include "machine/host_dos.h"

namespace morvalen::machine {
namespace {

std::optional<std::string> TempValue(std::span<const std::string> environment) {
  constexpr std::string_view kEntry = "TEMP=";
  for (const std::string& entry : environment) {
    if (entry.starts_with(kEntry)) return entry.substr(kEntry.size());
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
    return k.directory == file.directory;
  });
  if (group == kept.end()) {
    kept.push_back(KeptFiles{file.directory, {name}});
    return;
  }
  const auto place = std::lower_bound(group->names.begin(), group->names.end(), name);
  if (place == group->names.end() || *place != name) group->names.insert(place, name);
}

}  // namespace

DiagnosisFacts HostDos::Diagnose(const ErrorReportNote& note) {
  DiagnosisFacts facts;
  facts.errorCode = note.code;
  facts.failedCall = failedCall_;
  facts.openFileLimit = OpenFileLimit();
  facts.traceOpen = trace_.enabled() && !config_.traceInMemory;
  facts.inputEnded = inputWatch_.ended();
  facts.inputEndedInLineWithLineFeed = inputWatch_.endedInLineWithLineFeed();
  facts.temp = TempValue(config_.environment);
  // Where the files went matters once the run has named one.
  if (!facts.temp && !note.lastPath.empty()) {
    facts.unsetTempRoot = drives_.Mount(config_.currentDrive).value_or("(no directory)");
  }
  if (!failedCall_ && !note.lastPath.empty()) {
    const std::string_view path = note.lastPath;
    // The first directory of the path that its parent does not hold.
    for (std::size_t end = 0; end < path.size(); ++end) {
      if (!IsSeparator(path[end]) || end == 0 || path[end - 1] == ':' ||
          IsSeparator(path[end - 1])) {
        continue;
      }
      // The prefix is a directory when a name inside it resolves as far as
      // its directory (by exact name, case, DOS form or a named path).
      const std::string inside = std::string(path.substr(0, end)) + "\\X";
      if (resolver_.Resolve(inside, Lookup::kDirectory).DirectoryFound()) continue;
      const ResolvedPath prefix = resolver_.Resolve(path.substr(0, end), Lookup::kEntry);
      if (prefix.DirectoryFound() && !prefix.name.empty()) {
        facts.missingDirectory = prefix.HostPath();
        facts.notDirectory = prefix.existing.has_value();
        facts.dosDirectory = path.substr(0, path.find_last_of("\\/"));
      }
      break;
    }
  }
  for (const std::string& open : note.openPaths) {
    const ResolvedPath file = resolver_.Resolve(open, Lookup::kEntry);
    if (!file.DirectoryFound() || !file.existing) continue;
    if (facts.kept.empty() || facts.kept.back().directory != file.directory) {
      facts.kept.push_back(KeptFiles{file.directory, {}});
    }
    facts.kept.back().names.push_back(*file.existing);
  }
  std::vector<std::string_view> closed;
  if (!note.releasedPath.empty()) closed.push_back(note.releasedPath);
  if (failedCall_ && failedCall_->name == "unlink") closed.push_back(note.lastPath);
  for (const std::string_view path : closed) {
    const ResolvedPath file = resolver_.Resolve(path, Lookup::kEntry);
    if (file.DirectoryFound() && file.existing) KeepClosed(facts.kept, file);
  }
  return facts;
}

}  // namespace morvalen::machine
