/*
 * Builds the machine's configuration from the host process. The environment is copied first,
 * because the drive mounts are then read from that copy, while the version and trace settings are
 * asked of the process directly. Drive paths are made canonical where the host can resolve them.
 * Settings that cannot be parsed are passed over, leaving the defaults in place.
 */
#include "machine/disk/host_dos_config.h"

#include <unistd.h>

#include <cstdlib>
#include <string_view>

extern char** environ;

namespace morvalen::machine {
namespace {

std::optional<std::uint8_t> ParseNumber(std::string_view digits) {
  // At most three digits keep the value at 999 or less, so it cannot overflow before the check
  // against 255. Signs and spaces are refused as well.
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

std::string WorkingDirectory() {
  std::string buffer(4096, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return "/";
  // The buffer is cut at the terminating zero; otherwise the path would carry the rest of its 4096
  // bytes.
  buffer.resize(std::string_view(buffer.c_str()).size());
  return buffer;
}

std::string CanonicalOrAsGiven(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  // A path the host cannot resolve is kept as given, so its drive still has a mount.
  if (resolved == nullptr) return path;
  std::string canonical = resolved;
  // With a null buffer realpath allocates the result, which must be freed once it is copied.
  std::free(resolved);
  return canonical;
}

}  // namespace

std::optional<DosVersion> ParseDosVersion(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const auto major = ParseNumber(text.substr(0, dot));
  const std::string_view minorText = text.substr(dot + 1);
  if (minorText.size() > 2) return std::nullopt;
  auto minor = ParseNumber(minorText);
  if (!major || !minor) return std::nullopt;
  // A single digit counts tens, so "3.3" gives 30 while "3.03" gives 3. The two-character limit
  // above keeps minor versions at 99 or less.
  if (minorText.size() == 1) minor = static_cast<std::uint8_t>(*minor * 10);
  return DosVersion{*major, *minor};
}

HostDosConfig ConfigFromProcess(Video* video, Keyboard* keyboard, bool inputTerminal,
                                bool outputTerminal) {
  HostDosConfig config;
  std::size_t entries = 0;
  while (environ != nullptr && environ[entries] != nullptr) ++entries;
  config.environment.reserve(entries);
  for (std::size_t i = 0; i < entries; ++i) config.environment.emplace_back(environ[i]);
  // C: is mounted before the loop, so that an entry for drive C can replace it.
  config.drives[2].emplace("/");
  constexpr std::string_view kDrivePrefix = "MORVALEN_DRIVE_";
  for (const std::string& entry : config.environment) {
    const std::string_view text = entry;
    // The three further characters are the letter, the "=" and at least one of the directory. An
    // entry with an empty value is skipped and leaves its drive unchanged.
    if (!text.starts_with(kDrivePrefix) || text.size() < kDrivePrefix.size() + 3) continue;
    const char letter = text[kDrivePrefix.size()];
    if (letter < 'A' || letter > 'Z' || text[kDrivePrefix.size() + 1] != '=') continue;
    const std::string directory(text.substr(kDrivePrefix.size() + 2));
    config.drives[static_cast<std::size_t>(letter - 'A')] = CanonicalOrAsGiven(directory);
  }
  config.workingDirectory = WorkingDirectory();
  if (const char* version = std::getenv("MORVALEN_DOS_VERSION")) {
    if (auto parsed = ParseDosVersion(version)) config.version = *parsed;
  }
  if (const char* trace = std::getenv("MORVALEN_TRACE")) config.traceFile = trace;
  config.input = StandardHandle{0, inputTerminal};
  config.output = StandardHandle{1, outputTerminal};
  config.video = video;
  config.keyboard = keyboard;
  config.routeDivideSignal = true;
  return config;
}

}  // namespace morvalen::machine
