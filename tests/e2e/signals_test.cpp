// Runs of the built program that signals, host limits and closed standard
// handles break into: what the program has output is kept, the
// terminal is put back, and the run ends the way the shell expects.
//
// To be mid-way when a signal comes, a run traces into a FIFO that the test
// reads: once the trace shows the third file, the test stops reading. The
// FIFO holds one page, so the run soon waits in a trace write, long before
// its 200 files are done, and the signal finds it there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/binary_run.h"
#include "e2e/redirected_output.h"
#include "e2e/trace_fifo.h"
#include "support/tmux_session.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TmuxSession;
using testing::WaitUntil;
using Screen = testing::TerminalScreen;

constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1,
                                 SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr const char* kManyFiles = "200\r";

// A redirected run that the test can signal while it runs.
class SignalledRun {
 public:
  struct Setup {
    std::map<std::string, std::string> environment{};
    std::string input{};
    bool closeOutput = false;
    std::optional<rlim_t> fileSizeLimit{};
    std::vector<int> ignored{};  // ignored when the run starts (nohup, trap '')
  };

  explicit SignalledRun(const Setup& setup) {
    int output[2] = {-1, -1};
    int error[2] = {-1, -1};
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(error, O_CLOEXEC) != 0) return;
    std::string name = (testing::ScratchRoot() / "morvalen-input-XXXXXX").string();
    const int input = mkstemp(name.data());
    unlink(name.c_str());
    if (write(input, setup.input.data(), setup.input.size()) < 0) return;
    lseek(input, 0, SEEK_SET);
    std::vector<std::string> entries;
    for (const auto& [key, value] : setup.environment) entries.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string binary = MORVALEN_BINARY;
    char* argv[] = {binary.data(), nullptr};
    pid_ = fork();
    if (pid_ == 0) {
      dup2(input, 0);
      dup2(output[1], 1);
      dup2(error[1], 2);
      if (setup.closeOutput) close(1);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      if (setup.fileSizeLimit) {
        const rlimit size{*setup.fileSizeLimit, *setup.fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &size);
      }
      // The test may have blocked or ignored some; the run starts plain.
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
      for (const int s : setup.ignored) signal(s, SIG_IGN);
      execve(binary.c_str(), argv, envp.data());
      _exit(127);
    }
    close(input);
    close(output[1]);
    close(error[1]);
    output_ = output[0];
    error_ = error[0];
  }
  ~SignalledRun() {
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (output_ >= 0) close(output_);
    if (error_ >= 0) close(error_);
  }
  SignalledRun(const SignalledRun&) = delete;
  SignalledRun& operator=(const SignalledRun&) = delete;

  void Signal(int signal) const { kill(pid_, signal); }
  // Waits for the end; gives the wait status.
  int Wait() {
    if (!waited_) {
      waited_ = true;
      while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
      }
    }
    return status_;
  }
  std::string Output() { return ReadAll(output_); }
  std::string Errors() { return ReadAll(error_); }

 private:
  static std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  pid_t pid_ = -1;
  int output_ = -1;
  int error_ = -1;
  int status_ = 0;
  bool waited_ = false;
};

std::string SignalName(int signal) {
  return std::to_string(signal) + " (" + sigabbrev_np(signal) + ")";
}

std::string SignalTestName(const ::testing::TestParamInfo<int>& param) {
  return sigabbrev_np(param.param);
}

class SignalsRedirected : public ::testing::TestWithParam<int> {};

TEST_P(SignalsRedirected, EndByTheSignalKeepingTheProgressLines) {
  const int signal = GetParam();
  TemporaryDirectory temp;
  TemporaryDirectory notes;
  TraceFifo trace(notes.path() / "trace");
  SignalledRun run(
      {.environment = {{"TEMP", temp.path().string()}, {"MORVALEN_TRACE", trace.path().string()}},
       .input = kManyFiles});
  ASSERT_TRUE(trace.ReadUntil(kThirdFileCreated)) << "the run did not reach file 3";
  run.Signal(signal);
  const int status = run.Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << SignalName(signal) << " status " << status;
  EXPECT_EQ(WTERMSIG(status), signal);
  // Everything output before the signal is there, in order: the prompt and
  // at least the lines of files 1 to 3.
  const std::string output = run.Output();
  const std::string whole = "? 200\r\n" + ProgressLines(1, 200);
  EXPECT_TRUE(whole.starts_with(output)) << SignalName(signal) << ": " << output;
  EXPECT_TRUE(output.starts_with("? 200\r\n" + ProgressLines(1, 3))) << SignalName(signal);
  // The open pass's files stay, as after any other end mid-way.
  EXPECT_TRUE(fs::exists(temp.path() / "_T003.TMP"));
}

INSTANTIATE_TEST_SUITE_P(Each, SignalsRedirected, ::testing::ValuesIn(kFatalSignals),
                         SignalTestName);

// A signal ignored when the run started (nohup, a job started with `&` by
// a shell without job control) stays ignored: sent mid-run, it does not
// end the run, which goes on to its normal end.
TEST(SignalsIgnoredAtStart, StayIgnoredAndTheRunGoesOn) {
  for (const int signal : {SIGHUP, SIGINT, SIGQUIT}) {
    TemporaryDirectory temp;
    TemporaryDirectory notes;
    TraceFifo trace(notes.path() / "trace");
    SignalledRun run(
        {.environment = {{"TEMP", temp.path().string()}, {"MORVALEN_TRACE", trace.path().string()}},
         .input = kManyFiles,
         .ignored = {signal}});
    ASSERT_TRUE(trace.ReadUntil(kThirdFileCreated)) << "the run did not reach file 3";
    run.Signal(signal);
    EXPECT_TRUE(trace.ReadUntil("4Ch exit code=00h")) << SignalName(signal);
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << SignalName(signal) << " status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << SignalName(signal);
    EXPECT_EQ(run.Output(), "? 200\r\n" + ProgressLines(1, 200)) << SignalName(signal);
    EXPECT_TRUE(FilesIn(temp.path()).empty()) << SignalName(signal);
  }
}

// What the host refuses, and the standard handles the run found closed.
struct RedirectedCase {
  std::string name;
  SignalledRun::Setup setup;
  int exitCode;
  std::string outputEnd;  // what standard output ends with
};

class HostLimitsRedirected : public ::testing::Test {
 protected:
  TemporaryDirectory temp_;
  TemporaryDirectory notes_;
};

TEST_F(HostLimitsRedirected, FileSizeLimitIsDiskFullAndUnusableTraceIsSaid) {
  const std::string temp = temp_.path().string();
  const std::string missing = (notes_.path() / "missing" / "trace").string();
  const std::vector<RedirectedCase> cases = {
      // ulimit -f 0: the record write comes back short, as on a full disk.
      {"file size limit",
       {.environment = {{"TEMP", temp}}, .input = "1\r", .fileSizeLimit = 0},
       61,
       "\r\nDisk full in module MORVALEN at address 0E6C:00A6\r\n"},
      {"trace that cannot be opened",
       {.environment = {{"TEMP", temp}, {"MORVALEN_TRACE", missing}}, .input = "1\r"},
       0,
       "? 1\r\n 36  1 \r\n"},
  };
  for (const RedirectedCase& c : cases) {
    SignalledRun run(c.setup);
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << c.name << " status " << status;
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode) << c.name;
    const std::string output = run.Output();
    EXPECT_TRUE(output.ends_with(c.outputEnd)) << c.name << ": " << output;
    const std::string errors = run.Errors();
    if (c.setup.environment.contains("MORVALEN_TRACE")) {
      EXPECT_EQ(errors,
                "morvalen: no trace: cannot open " + missing + ": No such file or directory\n");
    }
  }
  // The size limit left the created file as a full disk would: empty.
  EXPECT_EQ(ReadHostFile(temp_.path() / "_T001.TMP"), "");
}

// A write the host refuses closes its file, and the host's line names it
// with the files still open: alone when the first write of the open pass
// fails, first when the pass that closes the files fails.
TEST(HostLimitsRedirectedLine, NamesTheFileTheFailedWriteClosed) {
  struct Case {
    std::string name;
    rlim_t sizeLimit;
    std::string outputEnd;
    std::string kept;
  };
  const Case cases[] = {
      {"open pass", 0, ProgressLines(1, 1) + Report("Disk full", kOpenWriteRecordAddress),
       "_T001.TMP stays in "},
      {"closing pass", 200, ProgressLines(1, 3) + Report("Disk full", kCloseWriteRecordAddress),
       "_T001.TMP.._T003.TMP stay in "},
  };
  for (const Case& c : cases) {
    TemporaryDirectory temp;
    SignalledRun run({.environment = {{"TEMP", temp.path().string()}},
                      .input = "3\r",
                      .fileSizeLimit = c.sizeLimit});
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << c.name << " status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 61) << c.name;
    EXPECT_EQ(run.Output(), "? 3\r\n" + c.outputEnd) << c.name;
    EXPECT_EQ(run.Errors(),
              "morvalen: write: File too large; " + c.kept + temp.path().string() + "\n")
        << c.name;
    EXPECT_TRUE(fs::exists(temp.path() / "_T001.TMP")) << c.name;
  }
}

TEST_F(HostLimitsRedirected, ClosedStandardOutputStaysClosedBesideTheTrace) {
  const fs::path trace = notes_.path() / "trace";
  SignalledRun run(
      {.environment = {{"TEMP", temp_.path().string()}, {"MORVALEN_TRACE", trace.string()}},
       .input = "1\r",
       .closeOutput = true});
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);  // the output was lost
  // The trace took no standard handle: it holds trace lines only, each
  // with its result (the exit's line has none).
  const std::string text = ReadHostFile(trace);
  ASSERT_FALSE(text.empty());
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    EXPECT_TRUE(line.find(" -> ") != std::string::npos || line == "4Ch exit code=01h") << line;
    start = end == std::string::npos ? text.size() : end + 1;
  }
  EXPECT_NE(text.find("40h write handle=1 count=1 \"?\""), std::string::npos);
}

// A run on a terminal; the shell around it notes the terminal's settings
// before and after, the program's process id and its exit status.
class TerminalRun {
 public:
  TerminalRun(const std::string& name, const std::string& environment,
              const std::string& redirection = "", const std::string& setup = "")
      : session_(name, "stty -g > " + Path("before") + "; sh -c 'ulimit -c 0; echo $$ > " +
                           Path("pid") + "; " + setup + " exec env " + environment + " " +
                           MORVALEN_BINARY + redirection + "'; echo $? > " + Path("exit.tmp") +
                           "; stty -g > " + Path("after") + "; mv " + Path("exit.tmp") + " " +
                           Path("exit") + "; exec sleep 600") {}

  const TmuxSession& terminal() const { return session_; }
  pid_t Pid() const {
    WaitUntil([this] { return fs::exists(notes_.path() / "pid"); });
    return static_cast<pid_t>(std::stoi(ReadHostFile(notes_.path() / "pid")));
  }
  int ExitCode() const {
    const fs::path exit = notes_.path() / "exit";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(exit); })) << "the run did not end";
    return fs::exists(exit) ? std::stoi(ReadHostFile(exit)) : -1;
  }
  void ExpectTerminalPutBack() const {
    const std::string before = ReadHostFile(notes_.path() / "before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadHostFile(notes_.path() / "after"), before);
    EXPECT_EQ(session_.Query("#{cursor_flag}"), "1");
  }
  bool WaitForText(const std::string& text) const {
    return session_.WaitForScreen([&](const Screen& screen) {
      for (const std::string& row : screen) {
        if (row.find(text) != std::string::npos) return true;
      }
      return false;
    });
  }
  std::string Path(const std::string& name) const { return (notes_.path() / name).string(); }

 private:
  TemporaryDirectory notes_;
  TmuxSession session_;
};

class SignalsOnTerminal : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_P(SignalsOnTerminal, PutTheTerminalBackAndKeepTheScreen) {
  const int signal = GetParam();
  TemporaryDirectory temp;
  TemporaryDirectory notes;
  TraceFifo trace(notes.path() / "trace");
  TerminalRun run(std::string("signal-") + sigabbrev_np(signal),
                  "TEMP=" + temp.path().string() + " MORVALEN_TRACE=" + trace.path().string());
  ASSERT_TRUE(run.WaitForText("?")) << testing::ScreenText(run.terminal().Screen());
  run.terminal().SendKeys("200", true);
  run.terminal().SendKeys("Enter");
  ASSERT_TRUE(trace.ReadUntil(kThirdFileCreated)) << "the run did not reach file 3";
  kill(run.Pid(), signal);
  EXPECT_EQ(run.ExitCode(), 128 + signal) << SignalName(signal);
  run.ExpectTerminalPutBack();
  // The lines drawn before the signal are on the screen.
  EXPECT_TRUE(run.WaitForText(" 36  3")) << testing::ScreenText(run.terminal().Screen());
}

INSTANTIATE_TEST_SUITE_P(Each, SignalsOnTerminal, ::testing::ValuesIn(kFatalSignals),
                         SignalTestName);

// Standard output closed, the screen on the controlling terminal, at the
// handle limit: the terminal takes no standard handle, so the progress
// lines and the report are lost output and never drawn, and the test files
// hold their records only.
TEST_F(SignalsOnTerminal, ClosedStandardOutputAtTheHandleLimitStaysClosed) {
  TemporaryDirectory temp;
  TerminalRun run("closed-output", "TEMP=" + temp.path().string(), "", "exec >&-; ulimit -n 8;");
  // The prompt is lost output too: the run is at it once it reads keys.
  ASSERT_TRUE(WaitUntil([&] { return run.terminal().ReadsKeys(); }));
  run.terminal().SendKeys("50", true);
  run.terminal().SendKeys("Enter");
  EXPECT_EQ(run.ExitCode(), 75) << testing::ScreenText(run.terminal().Screen());
  run.ExpectTerminalPutBack();
  const testing::TerminalScreen screen = run.terminal().Screen();
  for (const std::string& row : screen) {
    EXPECT_EQ(row.find(" 36 "), std::string::npos) << testing::ScreenText(screen);
    EXPECT_EQ(row.find("Path/File"), std::string::npos) << testing::ScreenText(screen);
  }
  const auto files = FilesIn(temp.path());
  EXPECT_GE(files.size(), 2u);
  for (const auto& [name, content] : files) EXPECT_EQ(content, std::string(108, '\0')) << name;
}

TEST_F(SignalsOnTerminal, ClosedStandardInputIsEndOfInput) {
  TemporaryDirectory temp;
  TerminalRun run("closed-input", "TEMP=" + temp.path().string(), " <&-");
  EXPECT_EQ(run.ExitCode(), 62);
  EXPECT_TRUE(run.WaitForText("Input past end of file"))
      << testing::ScreenText(run.terminal().Screen());
  run.ExpectTerminalPutBack();
}

}  // namespace
}  // namespace morvalen::e2e
