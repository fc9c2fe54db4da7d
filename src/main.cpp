// Process entry: answers the command line, or builds the host machine and
// hands it to start-up, which never comes back: every way out of a run ends
// the process through DOS 4Ch.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "frame/startup.h"
#include "machine/host_machine.h"

namespace {

// Writes `text` to `stream`; false when it did not all get there.
bool WriteAll(std::FILE* stream, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

int Answer(const std::string& text) {
  return WriteAll(stdout, text) ? morvalen::kExitAnswered : morvalen::kExitAnswerLost;
}

int RefuseUsage(const std::string& line) {
  WriteAll(stderr, line + "\n");
  return morvalen::kExitUsage;
}

[[noreturn]] void Run() {
  morvalen::machine::HostMachine machine;
  morvalen::StartUp(machine);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const morvalen::CommandLine line = morvalen::ReadCommandLine(arguments);
  switch (line.request) {
    case morvalen::CommandRequest::kHelp:
      return Answer(morvalen::HelpText());
    case morvalen::CommandRequest::kVersion:
      return Answer(morvalen::VersionText());
    case morvalen::CommandRequest::kUsageError:
      return RefuseUsage(line.usageError);
    case morvalen::CommandRequest::kRun:
      break;
  }
  Run();
}
