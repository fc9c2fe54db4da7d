// The command line of the host program: with no argument the program runs;
// --help and --version (or unique abbreviations of them) answer and end; "--"
// ends the options; any other option or any operand is a usage error.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace morvalen {

enum class CommandRequest { kRun, kHelp, kVersion, kUsageError };

struct CommandLine {
  CommandRequest request = CommandRequest::kRun;
  std::string usageError;  // the lines for standard error, without the last line end
};

// `arguments` without the program name.
CommandLine ReadCommandLine(std::span<const std::string_view> arguments);

// The texts the command line answers with, each ending in a line end.
std::string HelpText();
std::string VersionText();

// Exit codes of the answers themselves.
inline constexpr int kExitAnswered = 0;
inline constexpr int kExitAnswerLost = 1;
inline constexpr int kExitUsage = 2;

}  // namespace morvalen
