#include "machine/paths/named_paths.h"

#include <algorithm>

#include "machine/paths/dos_names.h"

namespace morvalen::machine {
namespace {

// A path that starts with "/" and has no empty, "." or ".." component, nor
// a "/" at its end (but "/" itself): looked at byte by byte, where each
// component starts.
bool AlreadyTidy(std::string_view path) {
  const std::size_t size = path.size();
  if (size > 1 && path[size - 1] == '/') return false;
  for (std::size_t at = 1; at < size; ++at) {
    if (path[at - 1] != '/') continue;
    if (path[at] == '/') return false;
    if (path[at] != '.') continue;
    const std::size_t dots = at + 1 < size && path[at + 1] == '.' ? 2 : 1;
    if (at + dots == size || path[at + dots] == '/') return false;
  }
  return true;
}

// An absolute host path without empty and "." components and with ".."
// taken back lexically; empty for a value that is not a host path. Most
// values are tidy as they come; the others are built in place: each kept
// component is "/" and its name, so ".." cuts back to the last "/".
std::string Tidy(std::string_view path) {
  if (!path.starts_with('/')) return {};
  if (AlreadyTidy(path)) return std::string(path);
  std::string tidy;
  tidy.reserve(path.size());
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "..") {
      const std::size_t last = tidy.rfind('/');
      tidy.resize(last == std::string::npos ? 0 : last);
    } else if (!part.empty() && part != ".") {
      tidy.push_back('/');
      tidy += part;
    }
    start = end + 1;
  }
  return tidy.empty() ? std::string("/") : tidy;
}

std::string_view ValueOf(std::string_view entry) {
  const std::size_t equals = entry.find('=');
  return equals == std::string_view::npos ? std::string_view{} : entry.substr(equals + 1);
}

bool StandsFor(std::string_view entry, std::string_view component) {
  return EqualIgnoringCase(entry, component) || HostNameDosForm(entry) == UpperAscii(component);
}

}  // namespace

NamedPaths::NamedPaths(std::span<const std::string> environment,
                       std::string_view workingDirectory) {
  auto add = [this](std::string path) {
    if (path.empty() || path == "/") return;
    if (std::find(paths_.begin(), paths_.end(), path) == paths_.end()) {
      paths_.push_back(std::move(path));
    }
  };
  for (const std::string& entry : environment) {
    if (!entry.starts_with("TEMP=")) continue;
    const std::string_view value = ValueOf(entry);
    if (value.starts_with('/')) {
      add(Tidy(value));
    } else if (!value.empty()) {
      add(Tidy(std::string(workingDirectory) + "/" + std::string(value)));
    }
    break;
  }
  add(Tidy(workingDirectory));
  for (const std::string& entry : environment) add(Tidy(ValueOf(entry)));
}

std::optional<std::string_view> NamedPaths::EntryFor(std::string_view directory,
                                                     std::string_view component) const {
  for (const std::string& path : paths_) {
    std::string_view rest = path;
    if (directory != "/") {
      if (!rest.starts_with(directory) || rest.size() <= directory.size() ||
          rest[directory.size()] != '/') {
        continue;
      }
      rest.remove_prefix(directory.size());
    }
    rest.remove_prefix(1);  // the "/" before the entry
    const std::string_view entry = rest.substr(0, rest.find('/'));
    if (StandsFor(entry, component)) return entry;
  }
  return std::nullopt;
}

}  // namespace morvalen::machine
