// A run stopped (SIGTSTP, as Ctrl-Z sends it) and continued: while it is
// stopped the terminal is as found, whoever the parent is; after `fg` the
// screen is the program's own again, every row of it, and the dialogue
// goes on where it stood.
//
// A shell with job control puts the terminal back itself when a job stops,
// so the terminal's mode while stopped is checked under a parent of the
// test's own that never touches it: a session on a pseudo-terminal whose
// leader only waits for the job.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/binary_run.h"
#include "e2e/trace_fifo.h"
#include "support/tmux_session.h"

namespace morvalen::e2e {
namespace {
using testing::ReadHostFile;
using testing::TmuxSession;
using testing::WaitUntil;
using Screen = testing::TerminalScreen;

// An interactive shell on a tmux terminal that runs the program as a job.
class JobShell {
 public:
  // The process's state, as /proc tells it, is stopped.
  static bool Stopped(pid_t pid) {
    const std::string stat = ReadHostFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
  }

  explicit JobShell(const std::string& name)
      : shell_(name, "PS1='$ ' exec bash --norc --noprofile -i") {}

  bool Ready() const {
    return shell_.started() && shell_.WaitForScreen([](const Screen& s) { return s[0] == "$"; });
  }
  // Starts the program with `environment`; the script notes the terminal's
  // settings before and after the run and ends with "ended".
  void Start(const std::string& environment) {
    {
      std::ofstream script(Note("run"));
      script << "stty -g > " << Note("before") << "\nsh -c 'echo $$ > " << Note("pid")
             << "; exec env " << environment << " " << MORVALEN_BINARY << "'\nstty -g > "
             << Note("after") << "\necho ended\n";
    }
    shell_.SendKeys("sh " + Note("run"), true);
    shell_.SendKeys("Enter");
  }
  // Stops the job as the terminal's Ctrl-Z would, and waits for the shell
  // to say so. The shell waits for the script only, not for the program
  // beneath it, so the program is stopped first: what it writes as it stops
  // comes before the shell's line.
  bool Stop() const {
    WaitUntil([&] { return !ReadHostFile(Note("pid")).empty(); });
    const auto pid = static_cast<pid_t>(std::stoi(ReadHostFile(Note("pid"))));
    kill(pid, SIGTSTP);
    if (!WaitUntil([&] { return Stopped(pid); })) return false;
    kill(-getpgid(pid), SIGTSTP);
    return Shows("Stopped");
  }
  void Foreground() const {
    shell_.SendKeys("fg", true);
    shell_.SendKeys("Enter");
  }
  bool Shows(const std::string& text) const {
    return shell_.WaitForScreen([&](const Screen& s) {
      return std::any_of(s.begin(), s.end(), [&](const std::string& row) {
        return row.find(text) != std::string::npos;
      });
    });
  }
  const TmuxSession& terminal() const { return shell_; }
  std::string Note(const std::string& name) const { return (notes_.path() / name).string(); }

 private:
  TemporaryDirectory notes_;
  TmuxSession shell_;
};

// Whether `screen` holds `row` and no other row but blank ones.
bool OnlyRow(const Screen& screen, const std::string& row) {
  return std::count(screen.begin(), screen.end(), row) == 1 &&
         std::count(screen.begin(), screen.end(), "") ==
             static_cast<std::ptrdiff_t>(screen.size() - 1);
}

class StopAndGo : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(StopAndGo, AtThePromptTheScreenIsTheProgramsAloneAndTheLineStaysEditable) {
  TemporaryDirectory temp;
  JobShell shell("stop-at-prompt");
  ASSERT_TRUE(shell.Ready()) << testing::ScreenText(shell.terminal().Screen());
  shell.Start("TEMP=" + temp.path().string());
  ASSERT_TRUE(shell.terminal().WaitForScreen([](const Screen& s) {
    return std::find(s.begin(), s.end(), "?") != s.end();
  })) << testing::ScreenText(shell.terminal().Screen());
  shell.terminal().SendKeys("3", true);
  ASSERT_TRUE(shell.Shows("? 3"));
  // At the prompt the terminal is raw and Ctrl-Z is a typed character, as
  // on DOS; the stop comes as the terminal would send it, to the job.
  ASSERT_TRUE(shell.Stop()) << testing::ScreenText(shell.terminal().Screen());
  // While stopped the terminal is as the shell left it.
  shell.terminal().SendKeys("stty -g > " + shell.Note("stopped"), true);
  shell.terminal().SendKeys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return !ReadHostFile(shell.Note("stopped")).empty(); }));
  EXPECT_EQ(ReadHostFile(shell.Note("stopped")), ReadHostFile(shell.Note("before")));
  shell.Foreground();
  // The shell's lines are gone: the screen holds what the program drew and
  // blanks, nothing else.
  Screen screen;
  EXPECT_TRUE(
      shell.terminal().WaitForScreen([](const Screen& s) { return OnlyRow(s, "? 3"); }, screen))
      << testing::ScreenText(screen);
  // Back in the dialogue: the editor takes keys again, Enter ends the line.
  shell.terminal().SendKeys("BSpace");
  shell.terminal().SendKeys("2", true);
  shell.terminal().SendKeys("Enter");
  ASSERT_TRUE(shell.Shows("ended")) << testing::ScreenText(shell.terminal().Screen());
  screen = shell.terminal().Screen();
  EXPECT_TRUE(shell.Shows(" 36  2")) << testing::ScreenText(screen);
  for (const std::string& row : screen) EXPECT_EQ(row.find(" 36  3"), std::string::npos);
  EXPECT_EQ(ReadHostFile(shell.Note("after")), ReadHostFile(shell.Note("before")));
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

TEST_F(StopAndGo, MidRunTheNextLinesAreDrawnOnTheProgramsScreenAlone) {
  TemporaryDirectory temp;
  TraceFifo trace(temp.path().parent_path() / ("trace-" + temp.path().filename().string()));
  JobShell shell("stop-mid-run");
  ASSERT_TRUE(shell.Ready()) << testing::ScreenText(shell.terminal().Screen());
  shell.Start("TEMP=" + temp.path().string() + " MORVALEN_TRACE=" + trace.path().string());
  ASSERT_TRUE(shell.Shows("?")) << testing::ScreenText(shell.terminal().Screen());
  shell.terminal().SendKeys("20", true);
  shell.terminal().SendKeys("Enter");
  // The run waits in a trace write once the test stops reading.
  ASSERT_TRUE(trace.ReadUntil(kThirdFileCreated)) << "the run did not reach file 3";
  ASSERT_TRUE(shell.Stop()) << testing::ScreenText(shell.terminal().Screen());
  shell.Foreground();
  ASSERT_TRUE(trace.ReadUntil("4Ch exit code=00h")) << "the run did not end";
  ASSERT_TRUE(shell.Shows("ended")) << testing::ScreenText(shell.terminal().Screen());
  // Every row above the shell's "ended" is the program's: the prompt, a
  // progress line or blank. The shell's job lines left no trace.
  const Screen screen = shell.terminal().Screen();
  const auto ended = std::find(screen.begin(), screen.end(), "ended");
  ASSERT_NE(ended, screen.end()) << testing::ScreenText(screen);
  const std::regex drawn(R"((\? 20| 36  [0-9]+)?)");
  for (auto row = screen.begin(); row != ended; ++row) {
    EXPECT_TRUE(std::regex_match(*row, drawn)) << testing::ScreenText(screen);
  }
  EXPECT_NE(std::find(screen.begin(), ended, " 36  20"), ended) << testing::ScreenText(screen);
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

// The program as the only job of a session on a pseudo-terminal of 80x25.
// The session's leader puts the job in the terminal's foreground, waits for
// it and tells the test each stop, continue and end; it never sets the
// terminal's mode, as a shell without job control would not.
class PtyJob {
 public:
  explicit PtyJob(const std::string& temp) {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int events[2] = {-1, -1};
    if (openpty(&master_, &terminal_, nullptr, nullptr, &size) != 0 ||
        pipe2(events, O_CLOEXEC) != 0) {
      return;
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    tcgetattr(terminal_, &found_);
    std::string entry = "TEMP=" + temp;
    char* envp[] = {entry.data(), nullptr};
    std::string binary = MORVALEN_BINARY;
    char* argv[] = {binary.data(), nullptr};
    leader_ = fork();
    if (leader_ == 0) Lead(events[1], envp, argv);
    close(events[1]);
    events_ = events[0];
    pid_t job = 0;
    if (read(events_, &job, sizeof job) == sizeof job) job_ = job;
    reader_ = std::thread([this] { ReadTerminal(); });
  }
  ~PtyJob() {
    if (job_ > 0) kill(job_, SIGKILL);
    if (leader_ > 0) waitpid(leader_, nullptr, 0);
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    for (const int fd : {master_, terminal_, events_}) {
      if (fd >= 0) close(fd);
    }
  }
  PtyJob(const PtyJob&) = delete;
  PtyJob& operator=(const PtyJob&) = delete;

  bool started() const { return job_ > 0; }
  pid_t job() const { return job_; }
  // The next event of the job: 'S' stopped, 'C' continued, 'E' ended (its
  // exit code in `code`); 0 when none came in time.
  char NextEvent(int* code = nullptr) {
    pollfd p{events_, POLLIN, 0};
    if (poll(&p, 1, 15000) <= 0) return 0;
    char event[2] = {0, 0};
    if (read(events_, event, sizeof event) != sizeof event) return 0;
    if (code != nullptr) *code = static_cast<unsigned char>(event[1]);
    return event[0];
  }
  // The terminal's mode now is the one found before the run.
  bool ModeAsFound() const {
    termios now{};
    tcgetattr(terminal_, &now);
    return now.c_iflag == found_.c_iflag && now.c_oflag == found_.c_oflag &&
           now.c_cflag == found_.c_cflag && now.c_lflag == found_.c_lflag &&
           std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(found_.c_cc));
  }
  bool ReadsKeys() const {
    termios now{};
    tcgetattr(terminal_, &now);
    return (now.c_lflag & ICANON) == 0;
  }
  void Type(const std::string& text) const {
    if (write(master_, text.data(), text.size()) < 0) return;
  }
  std::string Shown() {
    const std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  // In the leader, after the fork: only calls that are safe there.
  [[noreturn]] void Lead(int events, char** envp, char** argv) const {
    setsid();
    ioctl(terminal_, TIOCSCTTY, 0);
    int go[2];
    if (pipe(go) != 0) _exit(1);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      close(go[1]);
      char byte = 0;
      while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
      }
      for (int fd = 0; fd <= 2; ++fd) dup2(terminal_, fd);
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
      execve(argv[0], argv, envp);
      _exit(127);
    }
    setpgid(job, job);
    tcsetpgrp(terminal_, job);
    close(go[0]);
    close(go[1]);
    if (write(events, &job, sizeof job) != sizeof job) _exit(1);
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED | WCONTINUED) < 0) {
        if (errno == EINTR) continue;
        _exit(1);
      }
      char event[2] = {0, 0};
      if (WIFSTOPPED(status)) {
        event[0] = 'S';
      } else if (WIFCONTINUED(status)) {
        event[0] = 'C';
      } else {
        event[0] = 'E';
        event[1] = static_cast<char>(WIFEXITED(status) ? WEXITSTATUS(status) : 128);
      }
      if (write(events, event, sizeof event) != sizeof event) _exit(1);
      if (event[0] == 'E') _exit(0);
    }
  }
  void ReadTerminal() {
    char buffer[4096];
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      const std::lock_guard lock(mutex_);
      shown_.append(buffer, static_cast<std::size_t>(n));
    }
  }

  int master_ = -1;
  int terminal_ = -1;
  int events_ = -1;
  termios found_{};
  pid_t leader_ = -1;
  pid_t job_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string shown_;
};

TEST(StopUnderAPlainParent, WhileStoppedTheTerminalIsAsFound) {
  TemporaryDirectory temp;
  PtyJob run(temp.path().string());
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(WaitUntil([&] {
    return run.ReadsKeys() && run.Shown().find('?') != std::string::npos;
  })) << "no prompt";
  ASSERT_FALSE(run.ModeAsFound());  // the prompt's own mode: raw
  kill(run.job(), SIGTSTP);
  ASSERT_EQ(run.NextEvent(), 'S');
  EXPECT_TRUE(run.ModeAsFound());
  kill(run.job(), SIGCONT);
  ASSERT_EQ(run.NextEvent(), 'C');
  // The dialogue goes on in the program's mode.
  EXPECT_TRUE(WaitUntil([&] { return run.ReadsKeys(); }));
  run.Type("2\r");
  int code = -1;
  ASSERT_EQ(run.NextEvent(&code), 'E');
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(run.ModeAsFound());
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

}  // namespace
}  // namespace morvalen::e2e
