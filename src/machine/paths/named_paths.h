// The host paths the user named: the working directory and the host paths
// in the program's environment, TEMP's value first. Where one component of a
// DOS path could stand for several host entries (another case, the same 8.3
// form), or for an upper-case entry beside the spelling the user named, the
// entry on a named path at that place is the one meant.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvalen::machine {

class NamedPaths {
 public:
  NamedPaths() = default;
  // `environment` holds NAME=value entries; `workingDirectory` is an
  // absolute host path. A relative TEMP is named from the working directory.
  NamedPaths(std::span<const std::string> environment, std::string_view workingDirectory);

  // The entry of host directory `directory` that a named path goes through
  // and that DOS component `component` stands for (the same bytes, the same
  // name ignoring case, or the entry's DOS form); the first such path in
  // order decides.
  std::optional<std::string_view> EntryFor(std::string_view directory,
                                           std::string_view component) const;

  std::span<const std::string> paths() const { return paths_; }

 private:
  std::vector<std::string> paths_;  // absolute, no empty or "." components
};

}  // namespace morvalen::machine
