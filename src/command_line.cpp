// The command line, read by getopt_long, and the answers to --help and
// --version.
//
// With main.cpp this is the process entry, above the layers: the one place
// outside machine/ that uses a host header (getopt.h), since the command
// line belongs to the host process and no layer of the run-time sees it.
#include "command_line.h"

#include <getopt.h>

#include <vector>

#include "machine/quoted_name.h"
#include "version.h"

namespace morvalen {
namespace {

constexpr std::string_view kTryHelp = "Try 'morvalen --help' for more information.";

// The long options' codes lie above every byte, so a code never reads as a
// short option.
constexpr int kHelpOption = 0x100;
constexpr int kVersionOption = 0x101;
constexpr option kOptions[] = {
    {"help", no_argument, nullptr, kHelpOption},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

constexpr std::string_view kHelp =
    R"(Usage: morvalen [--help | --version]

Tests how many files one program can hold open at once. At the "? " prompt
type a count and Enter: morvalen opens that many record files _T001.TMP,
_T002.TMP, ... in the directory TEMP names, writes three 36-byte records to
each while all stay open, then writes three more to each, closes it and
deletes it. It prints " 36  n" for file n (36 is the record length) and stops
with a one-line report at the first step the system refuses.

Piped input: a line ends with CR, not LF:  printf '50\r' | morvalen
Keys at the prompt: Ctrl-C is the break; Ctrl-Z and Ctrl-D are typed
characters, not a stop or the end of input.

Options:
  --help                   show this text and exit
  --version                show the version and the licence and exit
Unique abbreviations (--vers) are accepted; -- ends the options. Any other
option, and any operand, is a usage error.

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
  130  Ctrl-C typed on the terminal: after *Break* and the key prompt the
       process ends by SIGINT (the shell sees 130; an interactive shell
       stops its loop)
  255  a break read from piped input (a 03h byte), fatal error, start-up
       failure or fault report

The open files are limited by ulimit -n. See morvalen(1) for more.
)";

// An argument in a message, between quotes as the host's tools write it; one
// that holds control bytes or bytes that are not UTF-8 is written in the
// shell's quoting instead, so that nothing of it acts on the terminal.
std::string Quoted(std::string_view argument) {
  std::string quoted = machine::QuoteName(argument);
  if (quoted != argument) return quoted;
  quoted.insert(quoted.begin(), '\'');
  quoted += '\'';
  return quoted;
}

CommandLine Refused(const std::string& why) {
  return CommandLine{CommandRequest::kUsageError,
                     "morvalen: " + why + "\n" + std::string(kTryHelp)};
}

std::string_view LongOptionName(int code) {
  for (const option& o : kOptions) {
    if (o.name != nullptr && o.val == code) return o.name;
  }
  return {};
}

// Why getopt_long refused the option it has just read: optopt is the short
// option, or the long option that was given an argument, or 0 when the long
// option is unknown (the argument before optind). With these two options no
// abbreviation is ambiguous.
std::string OptionRefusal(std::span<char* const> argv) {
  if (optopt == 0)
    return "unrecognized option " + Quoted(argv[static_cast<std::size_t>(optind - 1)]);
  const std::string_view name = LongOptionName(optopt);
  if (!name.empty())
    return "option " + Quoted("--" + std::string(name)) + " doesn't allow an argument";
  return "invalid option -- " + Quoted(std::string(1, static_cast<char>(optopt)));
}

// The first of --help and --version answers.
CommandRequest Answering(CommandRequest sofar, int code) {
  if (sofar != CommandRequest::kRun) return sofar;
  return code == kHelpOption ? CommandRequest::kHelp : CommandRequest::kVersion;
}

}  // namespace

CommandLine ReadCommandLine(std::span<const std::string_view> arguments) {
  // getopt_long reads C strings and may reorder them: it gets copies, after
  // the program's name in the place of argv[0].
  std::vector<std::string> copies{"morvalen"};
  copies.insert(copies.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& copy : copies) argv.push_back(copy.data());
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);

  // "+": the options end at the first operand. The messages are the
  // program's own, not getopt_long's.
  opterr = 0;
  CommandRequest request = CommandRequest::kRun;
  for (int code = 0; (code = getopt_long(argc, argv.data(), "+", kOptions, nullptr)) != -1;) {
    switch (code) {
      case kHelpOption:
      case kVersionOption:
        request = Answering(request, code);
        break;
      default:
        return Refused(OptionRefusal(argv));
    }
  }
  if (optind < argc)
    return Refused("extra operand " + Quoted(argv[static_cast<std::size_t>(optind)]));
  return CommandLine{request, {}};
}

std::string HelpText() {
  return std::string(kHelp);
}

std::string VersionText() {
  return "morvalen " + std::string(kVersion) +
         "\n"
         "Copyright (C) 2026 the morvalen developers\n"
         "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace morvalen
