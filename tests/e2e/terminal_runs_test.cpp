// Whole runs of the program on a real terminal (tmux, 80x25): what the
// screen shows, the key prompt, the exit code, and the terminal's settings
// put back exactly as they were found.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/binary_run.h"
#include "support/tmux_session.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TmuxSession;
using testing::WaitUntil;
using Screen = testing::TerminalScreen;

// What the shell does before the program starts.
struct BeforeTheRun {
  std::string environment;  // more NAME=value settings for the program
  std::string commands;     // shell commands run before the terminal is noted
  bool waitForGo = false;   // the shell notes "waiting", and waits for a "go"
};

// One run of the program in a fresh terminal. The shell around it notes the
// terminal's settings before and after the run and the run's exit code.
class TerminalRun {
 public:
  explicit TerminalRun(const std::string& temp, const BeforeTheRun& before = {})
      : session_(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                 before.commands + "stty -g > " + Path("before") + "; " + WaitCommand(before) +
                     "env TEMP=" + temp + " " + before.environment + " " + MORVALEN_BINARY +
                     "; echo $? > " + Path("exit.tmp") + "; stty -g > " + Path("after") + "; mv " +
                     Path("exit.tmp") + " " + Path("exit") + "; exec sleep 600") {}

  const TmuxSession& terminal() const { return session_; }
  // Writes a note the shell may be waiting for.
  void Note(const std::string& name) const { std::ofstream(Path(name)).put('\n'); }
  bool Noted(const std::string& name) const { return fs::exists(notes_.path() / name); }

  bool Ended() const { return fs::exists(notes_.path() / "exit"); }
  int ExitCode() {
    EXPECT_TRUE(WaitUntil([this] { return Ended(); })) << "the run did not end";
    return Ended() ? std::stoi(ReadHostFile(notes_.path() / "exit")) : -1;
  }
  void ExpectSettingsPutBack() const {
    const std::string before = ReadHostFile(notes_.path() / "before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadHostFile(notes_.path() / "after"), before);
  }
  bool WaitForRow(std::size_t row, const std::string& text) const {
    return session_.WaitForScreen([&](const Screen& s) { return s[row] == text; });
  }
  // Hits `key` for the key prompt until the run ends.
  void HitKeyAfterThePause(const std::string& key) const {
    EXPECT_TRUE(session_.TypeUntil(key, [this] { return Ended(); })) << "the run did not end";
  }

 private:
  std::string Path(const std::string& name) const { return (notes_.path() / name).string(); }
  std::string WaitCommand(const BeforeTheRun& before) const {
    if (!before.waitForGo) return "";
    return "touch " + Path("waiting") + "; while [ ! -e " + Path("go") +
           " ]; do sleep 0.02; done; ";
  }
  TemporaryDirectory notes_;
  TmuxSession session_;
};

class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  TemporaryDirectory temp_;
};

Screen Rows(std::initializer_list<std::string> rows) {
  Screen screen(rows);
  screen.resize(25);
  return screen;
}

TEST_F(TerminalRunTest, NormalRunOfThree) {
  TerminalRun run(temp_.path().string());
  ASSERT_TRUE(run.WaitForRow(0, "?")) << ::testing::PrintToString(run.terminal().Screen());
  run.terminal().SendKeys("3", true);
  run.terminal().SendKeys("Enter");
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_EQ(run.terminal().Screen(), Rows({"? 3", " 36  1", " 36  2", " 36  3"}));
  run.ExpectSettingsPutBack();
  EXPECT_TRUE(FilesIn(temp_.path()).empty());
}

TEST_F(TerminalRunTest, BadLinesAreAskedAgain) {
  TerminalRun run(temp_.path().string());
  ASSERT_TRUE(run.WaitForRow(0, "?"));
  run.terminal().SendKeys("abc", true);
  run.terminal().SendKeys("Enter");
  ASSERT_TRUE(run.WaitForRow(3, "?")) << ::testing::PrintToString(run.terminal().Screen());
  run.terminal().SendKeys("70000", true);
  run.terminal().SendKeys("Enter");
  ASSERT_TRUE(run.WaitForRow(7, "?")) << ::testing::PrintToString(run.terminal().Screen());
  run.terminal().SendKeys("2.5", true);
  run.terminal().SendKeys("Enter");
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_EQ(run.terminal().Screen(),
            Rows({"? abc", "", "Redo from start", "? 70000", "", "Overflow", "Redo from start",
                  "? 2.5", " 36  1", " 36  2"}));
  run.ExpectSettingsPutBack();
}

// Ctrl-C typed at the prompt: the break, the key prompt, and after the key
// the process ends by SIGINT, so the shell's $? is 130. Started with SIGINT
// ignored, it ends with the break's exit code instead.
TEST_F(TerminalRunTest, BreakAfterTwelveShowsTheKeyPromptThenEndsByInterrupt) {
  struct Case {
    const char* name;
    std::string commands;
    int exitCode;
  };
  const Case cases[] = {
      {"interrupt as found", "", 130},
      {"interrupt ignored", "trap '' INT; ", 255},
  };
  for (const Case& c : cases) {
    TerminalRun run(temp_.path().string(), {"", c.commands, false});
    ASSERT_TRUE(run.WaitForRow(0, "?")) << c.name;
    run.terminal().SendKeys("12", true);
    ASSERT_TRUE(run.WaitForRow(0, "? 12")) << c.name;
    run.terminal().SendKeys("C-c");
    ASSERT_TRUE(run.WaitForRow(1, "Hit any key to return to system"))
        << c.name << ::testing::PrintToString(run.terminal().Screen());
    EXPECT_FALSE(run.Ended()) << c.name;
    run.HitKeyAfterThePause("x");
    EXPECT_EQ(run.ExitCode(), c.exitCode) << c.name;
    EXPECT_EQ(run.terminal().Screen(), Rows({"? 12*Break*", "Hit any key to return to system"}))
        << c.name;
    run.ExpectSettingsPutBack();
    EXPECT_TRUE(FilesIn(temp_.path()).empty()) << c.name;
  }
}

// An interactive shell's loop of two runs stops after the first, when
// Ctrl-C broke it: the shell takes the run's end by SIGINT as its own.
TEST_F(TerminalRunTest, BreakStopsAShellLoop) {
  const TemporaryDirectory notes;
  const std::string runs = (notes.path() / "runs").string();
  const std::string loop = (notes.path() / "loop.sh").string();
  std::ofstream(loop) << "for i in 1 2; do echo $i >> " << runs << "; env TEMP=" << temp_.path()
                      << " " << MORVALEN_BINARY << "; done\n";
  const std::string shell = (notes.path() / "shell").string();
  TmuxSession session("BreakStopsAShellLoop", "PS1= sh -i " + loop + "; echo $? > " + shell +
                                                  ".tmp; mv " + shell + ".tmp " + shell +
                                                  "; exec sleep 600");
  ASSERT_TRUE(session.WaitForScreen([](const Screen& s) { return s[0] == "?"; }))
      << ::testing::PrintToString(session.Screen());
  session.SendKeys("5", true);
  session.SendKeys("C-c");
  ASSERT_TRUE(session.WaitForScreen(
      [](const Screen& s) { return s[1] == "Hit any key to return to system"; }));
  EXPECT_TRUE(session.TypeUntil("x", [&] { return fs::exists(shell); }))
      << ::testing::PrintToString(session.Screen());
  EXPECT_EQ(ReadHostFile(runs), "1\n");
  EXPECT_EQ(ReadHostFile(shell), "130\n");
}

TEST_F(TerminalRunTest, ErrorReportWaitsForAKey) {
  TerminalRun run((temp_.path() / "missing").string());
  ASSERT_TRUE(run.WaitForRow(0, "?"));
  run.terminal().SendKeys("1", true);
  run.terminal().SendKeys("Enter");
  ASSERT_TRUE(run.WaitForRow(5, "Hit any key to return to system"))
      << ::testing::PrintToString(run.terminal().Screen());
  EXPECT_FALSE(run.Ended());
  run.HitKeyAfterThePause("y");
  EXPECT_EQ(run.ExitCode(), 76);
  // Once the terminal is back, standard error (the terminal here too) says
  // it in the host's words, on the row after the key prompt.
  Screen screen = run.terminal().Screen();
  ASSERT_GE(screen.size(), 7U);
  EXPECT_TRUE(screen[6].starts_with("morvalen: stat " + temp_.path().string() + "/missing: "))
      << screen[6];
  screen.resize(6);
  EXPECT_EQ(screen,
            Screen({"? 1", " 36  1", "", "Path not found in module MORVALEN at address 0E6C:0095",
                    "", "Hit any key to return to system"}));
  run.ExpectSettingsPutBack();
}

TEST_F(TerminalRunTest, KeyTypedAheadOfThePromptDoesNotEndTheWait) {
  TerminalRun run((temp_.path() / "missing").string());
  ASSERT_TRUE(run.WaitForRow(0, "?"));
  run.terminal().SendKeys("1", true);
  run.terminal().SendKeys("Enter");
  run.terminal().SendKeys("z", true);
  ASSERT_TRUE(run.terminal().WaitForScreen(
      [](const Screen& s) { return s[5] == "Hit any key to return to system"; }));
  EXPECT_FALSE(WaitUntil([&] { return run.Ended(); }, std::chrono::milliseconds(500)));
  run.HitKeyAfterThePause("y");
  EXPECT_EQ(run.ExitCode(), 76);
  run.ExpectSettingsPutBack();
}

// The key prompt is on the screen before its pause starts: a key hit 30 ms
// after it appears falls into the pause and is discarded; a key after the
// pause ends the run. When the prompt cannot be seen to appear in time (a
// loaded machine), the run is tried again.
TEST_F(TerminalRunTest, KeyHitAsTheKeyPromptAppearsIsDiscarded) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kHitAfter = std::chrono::milliseconds(30);
  constexpr auto kWellInsideThePause = std::chrono::milliseconds(150);
  for (int attempt = 1;; ++attempt) {
    TerminalRun run((temp_.path() / "missing").string());
    ASSERT_TRUE(run.WaitForRow(0, "?"));
    run.terminal().SendKeys("1", true);
    run.terminal().SendKeys("Enter");
    // The screen is read without a break, so the prompt is seen soon after
    // it appears; it appeared after the last look that did not show it.
    Clock::time_point lastWithout = Clock::now();
    const Clock::time_point deadline = lastWithout + std::chrono::seconds(15);
    while (run.terminal().Screen()[5] != "Hit any key to return to system") {
      ASSERT_LT(Clock::now(), deadline) << "no key prompt";
      lastWithout = Clock::now();
    }
    std::this_thread::sleep_for(kHitAfter);
    run.terminal().SendKeys("y", true);
    if (Clock::now() - lastWithout >= kWellInsideThePause) {
      ASSERT_LT(attempt, 3) << "the key could not be hit inside the pause";
      continue;
    }
    EXPECT_FALSE(WaitUntil([&] { return run.Ended(); }, std::chrono::milliseconds(500)))
        << "a key hit as the prompt appeared ended the run";
    run.HitKeyAfterThePause("n");
    EXPECT_EQ(run.ExitCode(), 76);
    run.ExpectSettingsPutBack();
    return;
  }
}

// Keys at the prompt, each followed by a 5 (which shows that the key before
// it has been read): Alt with a key the key table does not name leaves the
// line as it was, Alt with a letter beeps and leaves it too, and the house
// glyph typed enters its byte, 7Fh, shown as the glyph again.
TEST_F(TerminalRunTest, AltKeysLeaveTheLineAndTypedGlyphsEnterTheirBytes) {
  struct Case {
    const char* key;  // in tmux's names, or text
    bool literal;
    const char* line;   // the line after the key and the 5
    std::size_t added;  // characters after "? 12"
  };
  const Case cases[] = {
      {"M-.", false, "? 125", 1},
      {"M-,", false, "? 125", 1},
      {"M-/", false, "? 125", 1},
      {"M-BSpace", false, "? 125", 1},
      {"M-Tab", false, "? 125", 1},
      {"M-Enter", false, "? 125", 1},
      {"M-Escape", false, "? 125", 1},
      {"M-\\;", false, "? 125", 1},  // tmux reads a bare ";" as a separator
      {"M-a", false, "? 125", 1},
      {"\u2302", true, "? 12\u23025", 2},
  };
  TerminalRun run(temp_.path().string());
  ASSERT_TRUE(run.WaitForRow(0, "?"));
  run.terminal().SendKeys("12", true);
  ASSERT_TRUE(run.WaitForRow(0, "? 12"));
  for (const Case& c : cases) {
    run.terminal().SendKeys(c.key, c.literal);
    run.terminal().SendKeys("5", true);
    EXPECT_TRUE(run.WaitForRow(0, c.line)) << c.key << "\n"
                                           << testing::ScreenText(run.terminal().Screen());
    for (std::size_t i = 0; i < c.added; ++i) run.terminal().SendKeys("BSpace");
    ASSERT_TRUE(run.WaitForRow(0, "? 12")) << c.key;
  }
  run.terminal().SendKeys("Enter");
  EXPECT_EQ(run.ExitCode(), 0);
  EXPECT_EQ(run.terminal().Screen()[0], "? 12");
  EXPECT_EQ(run.terminal().Screen()[12], " 36  12");
  run.ExpectSettingsPutBack();
}

// NO87's text is written at start-up where the cursor stands; the console
// starts on the row below it. From the last row the text scrolls the whole
// screen up, and the console's first line scrolls the rows above the last
// once more.
TEST_F(TerminalRunTest, TheNo87LineStaysAndThePromptFollowsIt) {
  struct Case {
    const char* name;
    std::string environment;
    std::string commands;
    std::size_t promptRow;  // where "?" is first shown
    std::size_t firstRow;   // of the rows at the end; every other row is empty
    std::vector<std::string> rows;
  };
  const std::string toTheLastRow = "printf '\\n%.0s' $(seq 24); ";
  const Case cases[] = {
      {"a value", "NO87=hello", "", 1, 0, {"hello", "? 1", " 36  1"}},
      {"blanks only", "NO87='   '", "", 0, 0, {"? 1", " 36  1"}},
      {"a value from the last row", "NO87=hello", toTheLastRow, 23, 20, {"hello", "? 1", " 36  1"}},
  };
  for (const Case& c : cases) {
    TerminalRun run(temp_.path().string(), {c.environment, c.commands, false});
    ASSERT_TRUE(run.WaitForRow(c.promptRow, "?")) << c.name << "\n"
                                                  << testing::ScreenText(run.terminal().Screen());
    run.terminal().SendKeys("1", true);
    run.terminal().SendKeys("Enter");
    EXPECT_EQ(run.ExitCode(), 0) << c.name;
    Screen expected(25);
    std::copy(c.rows.begin(), c.rows.end(), expected.begin() + static_cast<long>(c.firstRow));
    EXPECT_EQ(run.terminal().Screen(), expected) << c.name << "\n"
                                                 << testing::ScreenText(run.terminal().Screen());
    run.ExpectSettingsPutBack();
  }
}

// Keys typed before the terminal answers the start-up's cursor position
// report come ahead of the answer; they are the first keys the count
// dialogue reads. The terminal is already raw, so they wait unechoed until
// the program starts.
TEST_F(TerminalRunTest, KeysTypedBeforeTheStartAreTheFirstKeys) {
  TerminalRun run(temp_.path().string(), {"", "stty raw -echo; ", true});
  ASSERT_TRUE(WaitUntil([&] { return run.Noted("waiting"); }));
  run.terminal().SendKeys("3", true);
  run.terminal().SendKeys("Enter");
  // The keys reach the terminal before the program starts.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  run.Note("go");
  EXPECT_EQ(run.ExitCode(), 0) << testing::ScreenText(run.terminal().Screen());
  EXPECT_EQ(run.terminal().Screen(), Rows({"? 3", " 36  1", " 36  2", " 36  3"}));
  run.ExpectSettingsPutBack();
  EXPECT_TRUE(FilesIn(temp_.path()).empty());
}

TEST_F(TerminalRunTest, FortyFilesScrollAndKeepTheLastRowFree) {
  TerminalRun run(temp_.path().string());
  ASSERT_TRUE(run.WaitForRow(0, "?"));
  run.terminal().SendKeys("40", true);
  run.terminal().SendKeys("Enter");
  EXPECT_EQ(run.ExitCode(), 0);
  // The line end of the last line scrolls the text window (rows 1 to 24), so
  // the output position stands on an empty bottom row of the window; the
  // last row of the screen is never touched.
  Screen expected;
  for (int i = 18; i <= 40; ++i) expected.push_back(" 36  " + std::to_string(i));
  expected.resize(25);
  EXPECT_EQ(run.terminal().Screen(), expected);
  run.ExpectSettingsPutBack();
  EXPECT_TRUE(FilesIn(temp_.path()).empty());
}

}  // namespace
}  // namespace morvalen::e2e
