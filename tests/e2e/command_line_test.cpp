// The program's command line and the line on standard error that follows an
// error report: each run's standard output byte for byte, its standard error
// and its exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"

namespace morvalen::e2e {
namespace {

// Every usage error here, exit code 2, ends its standard error with this line.
const std::string kTryHelp = "Try 'morvalen --help' for more information.\n";

// The --version text, in full.
const std::string kVersionText =
    "morvalen " MORVALEN_VERSION
    "\n"
    "Copyright (C) 2026 the morvalen developers\n"
    "License MIT: <https://spdx.org/licenses/MIT.html>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// What a case expects, given the scratch directory of its run. With
// `mentions`, standard output need only start with `output` and hold each
// of them.
struct Expected {
  int exitCode = 0;
  std::string output;
  std::string errorOutput;
  // Left empty, it makes the test compare standard output with `output` in full.
  std::vector<std::string> mentions = {};
};

// Both members are functions because the scratch directory exists only once the test runs, after
// the list of cases was built. `run` may put files into the directory before it returns, and
// `expected` spells the directory's path into the messages.
struct CommandCase {
  std::string name;
  std::function<BinaryRun(const std::filesystem::path& scratch)> run;
  std::function<Expected(const std::filesystem::path& scratch)> expected;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name when a
// test fails, in place of a dump of the object's bytes.
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

// Changes only a to z and leaves digits, slashes and all other bytes alone, whatever the locale:
// "/tmp/x1" becomes "/TMP/X1".
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class CommandLine : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLine, WritesExactlyThisAndExitsSo) {
  TemporaryDirectory scratch;
  const CommandCase& c = GetParam();
  const BinaryResult result = RunBinary(c.run(scratch.path()));
  const Expected expected = c.expected(scratch.path());
  EXPECT_EQ(result.exitCode, expected.exitCode);
  // Standard error is compared in full even for a case with mentions; only the check of standard
  // output is loosened.
  EXPECT_EQ(result.errorOutput, expected.errorOutput);
  if (expected.mentions.empty()) {
    EXPECT_EQ(result.output, expected.output);
    return;
  }
  EXPECT_TRUE(result.output.starts_with(expected.output)) << result.output;
  for (const std::string& mention : expected.mentions) {
    EXPECT_NE(result.output.find(mention), std::string::npos) << mention;
  }
}

// Leaves the environment and the input empty. That is enough for the cases that use it, which are
// expected to end with a version, a help text or a usage error before any input is read.
BinaryRun Arguments(std::vector<std::string> arguments) {
  return BinaryRun{}.Arguments(std::move(arguments));
}

// In the cases below this report goes with exit code 76, and the access error after it with 75.
const std::string kPathNotFound = Report("Path not found", kOpenFileAddress);
const std::string kAccessError = Report("Path/File access error", kOpenFileAddress);

// The lambda at the end of the list turns each case's name into its test's name, so names must be
// unique and hold only letters, digits and underscores, or GoogleTest refuses them.
INSTANTIATE_TEST_SUITE_P(
    Runs, CommandLine,
    ::testing::Values(
        CommandCase{"Version", [](auto&) { return Arguments({"--version"}); },
                    [](auto&) {
                      return Expected{0, kVersionText, ""};
                    }},
        CommandCase{"VersionAbbreviated", [](auto&) { return Arguments({"--vers"}); },
                    [](auto&) {
                      return Expected{0, kVersionText, ""};
                    }},
        CommandCase{"Help", [](auto&) { return Arguments({"--help"}); },
                    [](auto&) {
                      // The usage line first; the options, the environment,
                      // the exit codes and the manual page are named.
                      return Expected{
                          0,
                          "Usage: morvalen [--help | --version]\n",
                          "",
                          {"\n  --help ", "\n  --version ", "-- ends the options", "\n  TEMP ",
                           "\n  NO87 ", "\n  MORVALEN_DRIVE_<L>=", "\n  MORVALEN_DOS_VERSION=",
                           "\n  MORVALEN_TRACE=", "\nExit status:\n  0 ", "\n  2    usage error",
                           "\n  130  Ctrl-C typed on the terminal", "ends by SIGINT",
                           "\n  255  a break read from piped input", "morvalen(1)"}};
                    }},
        CommandCase{"HelpAbbreviated", [](auto&) { return Arguments({"--he"}); },
                    [](auto&) {
                      return Expected{
                          0, "Usage: morvalen [--help | --version]\n", "", {"\nExit status:\n"}};
                    }},
        // The first of the two answers.
        CommandCase{"VersionThenHelp",
                    [](auto&) {
                      return Arguments({"--version", "--help"});
                    },
                    [](auto&) {
                      return Expected{0, kVersionText, ""};
                    }},
        CommandCase{"HelpThatCannotBeWritten",
                    [](auto&) { return Arguments({"--help"}).Output(OutputSink::kDevFull); },
                    [](auto&) {
                      // Output is empty whatever the program tried to write, because /dev/full
                      // gives RunBinary nothing to read back. The exit code is what shows the
                      // failed write.
                      return Expected{1, "", ""};
                    }},
        CommandCase{"UnknownShortOption", [](auto&) { return Arguments({"-x"}); },
                    [](auto&) {
                      return Expected{2, "", "morvalen: invalid option -- 'x'\n" + kTryHelp};
                    }},
        // "--verbose" is no abbreviation of "--version".
        CommandCase{
            "UnknownLongOption", [](auto&) { return Arguments({"--verbose"}); },
            [](auto&) {
              return Expected{2, "", "morvalen: unrecognized option '--verbose'\n" + kTryHelp};
            }},
        CommandCase{"OptionWithAnArgument", [](auto&) { return Arguments({"--vers=2"}); },
                    [](auto&) {
                      // The run gives the abbreviation "--vers", but the message is expected to
                      // name the option in full.
                      return Expected{
                          2, "",
                          "morvalen: option '--version' doesn't allow an argument\n" + kTryHelp};
                    }},
        CommandCase{"HelpWithAnOperand",
                    [](auto&) {
                      return Arguments({"--help", "extra"});
                    },
                    [](auto&) {
                      // The operand outweighs the --help before it: nothing may reach standard
                      // output, so the command line has to be checked to its end before help is
                      // written.
                      return Expected{2, "", "morvalen: extra operand 'extra'\n" + kTryHelp};
                    }},
        // An operand's control bytes are quoted, never written raw.
        CommandCase{"OperandWithControlBytes", [](auto&) { return Arguments({"a\x1b[2J\rb"}); },
                    [](auto&) {
                      // The quoting switches form at each control byte: 'a', then $'\033' for ESC
                      // (1Bh is octal 033), '[2J', $'\r' for CR, and 'b'. A shell that knows
                      // $'...' reads the pieces back as one word. The backslashes are doubled only
                      // for the C++ literal.
                      return Expected{
                          2, "", "morvalen: extra operand 'a'$'\\033''[2J'$'\\r''b'\n" + kTryHelp};
                    }},
        // After "--" an option's name is an operand like any other.
        CommandCase{"OperandAfterTheEndOfOptions",
                    [](auto&) {
                      return Arguments({"--", "--help"});
                    },
                    [](auto&) {
                      return Expected{2, "", "morvalen: extra operand '--help'\n" + kTryHelp};
                    }},
        CommandCase{"NoArgumentRunsAsEver",
                    [](auto& dir) { return BinaryRun{}.Temp(dir).Input("2\r"); },
                    [](auto&) {
                      // The "2" after the prompt is the program's echo of its input, with the CR
                      // shown as CR LF; then comes one progress line for each of the two files.
                      return Expected{0, "? 2\r\n" + ProgressLines(1, 2), ""};
                    }},
        CommandCase{"EndOfOptionsAloneRunsAsEver",
                    [](auto& dir) { return BinaryRun{}.Arguments({"--"}).Temp(dir).Input("2\r"); },
                    [](auto&) {
                      return Expected{0, "? 2\r\n" + ProgressLines(1, 2), ""};
                    }},
        CommandCase{"NoHandleLeft",
                    [](auto& dir) { return BinaryRun{}.Temp(dir).Input("50\r").HandleLimit(12); },
                    [](auto& dir) {
                      // Descriptor 3 watches the directories (inotify),
                      // 4 to 11 hold files 1 to 8; file 9 finds none.
                      const std::string d = dir.string();
                      return Expected{75, "? 50\r\n" + ProgressLines(1, 9) + kAccessError,
                                      "morvalen: open " + d +
                                          "/_T009.TMP: Too many open files; ulimit -n is 12; "
                                          "_T001.TMP.._T008.TMP stay in " +
                                          d + "\n"};
                    }},
        CommandCase{"LineFeedInput", [](auto& dir) { return BinaryRun{}.Temp(dir).Input("50\n"); },
                    [](auto&) {
                      // Only CR ends an input line, so "50\n" is an unfinished line that runs into
                      // the end of the input. The count is never accepted, and no progress line is
                      // expected. The doubled backslash makes the message show the two characters
                      // \r, ready to type.
                      return Expected{62,
                                      "? " + Report("Input past end of file", kInputItemsAddress),
                                      "morvalen: standard input ended before a CR ended the line; "
                                      "lines of piped input end with CR: printf '50\\r'\n"};
                    }},
        CommandCase{"MissingDirectory",
                    [](auto& dir) { return BinaryRun{}.Temp(dir / "NONE" / "SUB").Input("1\r"); },
                    [](auto& dir) {
                      // Only the scratch part needs Upper here, as NONE and SUB are upper case
                      // already. Neither directory exists: the stat part names NONE, the first one
                      // missing, while TEMP is quoted down to SUB.
                      const std::string dos = "C:" + Upper(dir.string());
                      return Expected{76, "? 1\r\n" + ProgressLines(1, 1) + kPathNotFound,
                                      "morvalen: stat " + dir.string() +
                                          "/NONE: No such file or directory; TEMP is " +
                                          dir.string() + "/NONE/SUB, which DOS reads as " + dos +
                                          "/NONE/SUB\n"};
                    }},
        CommandCase{"TempNamesAFile",
                    [](auto& dir) {
                      // The unnamed stream closes at the end of this statement, so an empty file
                      // is in place before the program starts.
                      std::ofstream(dir / "notes");
                      return BinaryRun{}.Temp(dir / "notes").Input("1\r");
                    },
                    [](auto& dir) {
                      // The slash after "notes" matters: stat on a plain file's name succeeds, but
                      // with a trailing slash the host answers "Not a directory".
                      return Expected{76, "? 1\r\n" + ProgressLines(1, 1) + kPathNotFound,
                                      "morvalen: stat " + dir.string() +
                                          "/notes/: Not a directory; TEMP is " + dir.string() +
                                          "/notes, which DOS reads as C:" + Upper(dir.string()) +
                                          "/NOTES\n"};
                    }},
        CommandCase{"StandardInputIsADirectory",
                    [](auto&) {
                      // Static, because RunBinary uses the descriptor after this lambda has
                      // returned, and it never closes one that it was given. O_CLOEXEC does not
                      // reach the copy that dup2 puts on descriptor 0, so the program still gets
                      // the directory.
                      static const int directory = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                      return BinaryRun{}.InputFrom(directory);
                    },
                    [](auto&) {
                      // The report is the one for an input that ended; only the host's line tells
                      // that the read itself failed.
                      return Expected{62,
                                      "? " + Report("Input past end of file", kInputItemsAddress),
                                      "morvalen: read standard input: Is a directory\n"};
                    }},
        CommandCase{"LinkInPlaceOfAFile",
                    [](auto& dir) {
                      std::filesystem::create_directory(dir / "work-directory");
                      // The link carries the first test file's name, and its target "outside" does
                      // not exist. A plain creating open would follow the link and make a file
                      // outside TEMP.
                      std::filesystem::create_symlink(dir / "outside",
                                                      dir / "work-directory" / "_T001.TMP");
                      return BinaryRun{}.Temp(dir / "work-directory").Input("1\r");
                    },
                    [](auto& dir) {
                      // File 1 is the one refused, so no file of this run exists and the line has
                      // no list of files that stay.
                      return Expected{75, "? 1\r\n" + ProgressLines(1, 1) + kAccessError,
                                      "morvalen: open " + (dir / "work-directory").string() +
                                          "/_T001.TMP: refused, a symbolic link stands there\n"};
                    }},
        CommandCase{
            "NoHostCallFailedInADirectoryReachedByItsDosForm",
            [](auto& dir) {
              std::filesystem::create_directory(dir / "work-directory");
              // A limit of 300 descriptors leaves room for 255 files, so the run stops at the
              // run-time's own highest file number and not at the host's limit.
              return BinaryRun{}.Temp(dir / "work-directory").Input("256\r").HandleLimit(300);
            },
            [](auto& dir) {
              // The progress lines go to 256 while the files that stay end at 255: a file's line
              // is written before its open is tried, so the failing file has a line too.
              return Expected{
                  52,
                  "? 256\r\n" + ProgressLines(1, 256) +
                      Report("Bad file name or number", kOpenFileAddress),
                  "morvalen: run-time error 52: the run-time has file numbers 1 to 255; "
                  "_T001.TMP.._T255.TMP stay in " +
                      (dir / "work-directory").string() + "\n"};
            }},
        CommandCase{
            "TempUnset",
            [](auto& dir) {
              // With TEMP unset the files go to the root of drive C:, so C: is mounted on the
              // scratch directory to keep them inside it.
              return BinaryRun{}.Set("MORVALEN_DRIVE_C", dir).In(dir).Input("50\r").HandleLimit(6);
            },
            [](auto& dir) {
              const std::string d = dir.string();
              return Expected{75, "? 50\r\n" + ProgressLines(1, 3) + kAccessError,
                              "morvalen: open " + d +
                                  "/_T003.TMP: Too many open files; ulimit -n is 6; TEMP "
                                  "is unset, so the test files go to the root of drive "
                                  "C:, " +
                                  d + "; _T001.TMP, _T002.TMP stay in " + d + "\n"};
            }},
        // Standard error is a file here, under the file size limit as well:
        // the host's line is cut to nothing, and the exit code is still the
        // report's.
        CommandCase{"SizeLimitCutsTheHostLine",
                    [](auto& dir) { return BinaryRun{}.Temp(dir).Input("3\r").FileSizeLimit(0); },
                    [](auto&) {
                      // The report still arrives whole because standard output is a pipe, which
                      // RLIMIT_FSIZE does not cover. The program also has to outlive SIGXFSZ, the
                      // signal for a write past the limit: by default it kills the process, and
                      // exitCode would stay -1.
                      return Expected{61,
                                      "? 3\r\n" + ProgressLines(1, 1) +
                                          Report("Disk full", kOpenWriteRecordAddress),
                                      ""};
                    }}),
    [](const auto& param) { return param.param.name; });

// The copyright line of --version is the one of LICENSE, which the package
// installs as its copyright file.
TEST(VersionText, NamesTheCopyrightOfTheLicence) {
  const std::string licence =
      testing::ReadHostFile(std::filesystem::path(MORVALEN_SOURCE_DIR) / "LICENSE");
  const std::size_t start = licence.find("\nCopyright (c) ");
  ASSERT_NE(start, std::string::npos) << licence;
  // `start` is the newline before the line, so the length reaches one character further than the
  // text and takes in the line's own newline. With newlines at 11 and 40 it copies 29 characters,
  // 12 to 40.
  std::string line = licence.substr(start + 1, licence.find('\n', start + 1) - start);
  // The two texts differ in the case of this letter. The find cannot fail, because the search
  // above matched "(c)".
  line.replace(line.find("(c)"), 3, "(C)");
  const BinaryResult result = RunBinary(Arguments({"--version"}));
  // With a newline at both ends the match must be a whole line; a longer line that only contains
  // the text does not count.
  EXPECT_NE(result.output.find("\n" + line), std::string::npos) << line;
}

// A directory whose entries can be added but not removed, for as long as the
// object lives (the append-only flag: root, on a file system that has it).
class AppendOnlyDirectory {
 public:
  explicit AppendOnlyDirectory(const std::filesystem::path& directory)
      : fd_(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // flags_ keeps the directory's first state for the destructor, and the append flag is added to
    // a copy. set_ becomes true only if both calls work: some file systems have no such flags, and
    // setting this one takes a privilege.
    if (fd_ >= 0 && ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0) {
      int appendOnly = flags_ | FS_APPEND_FL;
      set_ = ioctl(fd_, FS_IOC_SETFLAGS, &appendOnly) == 0;
    }
  }
  ~AppendOnlyDirectory() {
    // Puts the old flags back first, as the descriptor is needed for it. With the flag left on,
    // nothing could remove the directory's entries afterwards.
    if (set_) ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) close(fd_);
  }
  // A copy would restore the flags and close the same descriptor a second time.
  AppendOnlyDirectory(const AppendOnlyDirectory&) = delete;
  AppendOnlyDirectory& operator=(const AppendOnlyDirectory&) = delete;
  bool set() const { return set_; }

 private:
  int fd_;
  int flags_ = 0;
  bool set_ = false;
};

// The host refuses the delete of a closed file: the line names it with the
// files still open, which stay as well.
TEST(HostLine, NamesTheFileWhoseDeleteWasRefused) {
  TemporaryDirectory scratch;
  const std::filesystem::path temp = scratch.path() / "append-only";
  // A directory of its own inside the scratch one, so that only this one gets the flag.
  std::filesystem::create_directory(temp);
  // Declared after `scratch` and so destroyed before it: the flag is off again by the time the
  // scratch directory's destructor runs. The early return of a skip keeps that order too.
  const AppendOnlyDirectory appendOnly(temp);
  if (!appendOnly.set()) GTEST_SKIP() << "no append-only directory here (root only)";
  const BinaryResult result = RunBinary(BinaryRun{}.Temp(temp).Input("3\r"));
  EXPECT_EQ(result.exitCode, 75);
  // All three files can be created, since adding entries is allowed; the trouble starts at the
  // first delete. Only the start of the output is checked, up to the third progress line.
  EXPECT_TRUE(result.output.starts_with("? 3\r\n" + ProgressLines(1, 3))) << result.output;
  EXPECT_EQ(result.errorOutput, "morvalen: unlink " + (temp / "_T001.TMP").string() +
                                    ": Operation not permitted; _T001.TMP.._T003.TMP stay in " +
                                    temp.string() + "\n");
}

}  // namespace
}  // namespace morvalen::e2e
