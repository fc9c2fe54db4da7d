// The command line: the answers to --help and --version, and the usage
// error.
#include "command_line.h"

#include "version.h"

namespace morvalen {
namespace {

constexpr std::string_view kUsage = "usage: morvalen [--help | --version]";

constexpr std::string_view kHelp =
    R"(Usage: morvalen [--help | --version]

Tests how many files one program can hold open at once. At the "? " prompt
type a count and Enter: morvalen opens that many record files _T001.TMP,
_T002.TMP, ... in the directory TEMP names, writes three 36-byte records to
each while all stay open, then writes three more to each, closes it and
deletes it. It prints " 36  n" for file n (36 is the record length) and stops
with a one-line report at the first step the system refuses.

Piped input: a line ends with CR, not LF:  printf '50\r' | morvalen

After a report one line on standard error says why in the host's words,
such as this one (shown wrapped) when TEMP=/tmp/x does not exist:
  morvalen: stat /tmp/x: No such file or directory; TEMP is /tmp/x, which
  DOS reads as C:/TMP/X

Environment:
  TEMP                     directory of the test files: any host directory,
                           absolute or relative (/tmp, ~/.cache, a+b.c.d),
                           or a DOS path (C:\TMP); unset: the root of C:
  NO87                     set: no coprocessor; its value is printed first
  MORVALEN_DRIVE_<L>=DIR   drive L: is host directory DIR (C: is / unless set)
  MORVALEN_DOS_VERSION=M.m the DOS version the program sees (5.0 unless set)
  MORVALEN_TRACE=FILE      append one line per DOS and BIOS call to FILE

Exit status:
  0    normal end
  1    normal end, but writing standard output failed
  2    usage error
  n    the run stopped with the report of run-time error n
       (75 Path/File access error, 76 Path not found, 62 Input past end of file)
  255  break (Ctrl-C), fatal error, start-up failure or fault report

The open files are limited by ulimit -n. See morvalen(1) for more.
)";

std::string Quoted(std::string_view argument) {
  std::string quoted(1, '\'');
  quoted += argument;
  quoted += '\'';
  return quoted;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) return CommandLine{};
  const std::string_view first = arguments.front();
  if (arguments.size() > 1) {
    return CommandLine{
        CommandRequest::kUsageError,
        "morvalen: unexpected argument " + Quoted(arguments[1]) + " (" + std::string(kUsage) + ")"};
  }
  if (first == "--help") return CommandLine{CommandRequest::kHelp, {}};
  if (first == "--version") return CommandLine{CommandRequest::kVersion, {}};
  return CommandLine{CommandRequest::kUsageError, "morvalen: unknown argument " + Quoted(first) +
                                                      " (" + std::string(kUsage) + ")"};
}

std::string HelpText() {
  return std::string(kHelp);
}

std::string VersionText() {
  return "morvalen " + std::string(kVersion) + "\n";
}

}  // namespace morvalen
