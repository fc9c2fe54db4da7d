// Whole runs of the program on a real terminal (tmux, 80x25): what the
// screen shows, the key prompt, the exit code, and the terminal's settings
// put back exactly as they were found.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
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

// One run of the program in a fresh terminal. The shell around it notes the
// terminal's settings before and after the run and the run's exit code.
class TerminalRun {
 public:
  explicit TerminalRun(const std::string& temp)
      : session_(::testing::UnitTest::GetInstance()->current_test_info()->name(),
                 "stty -g > " + Path("before") + "; env TEMP=" + temp + " " + MORVALEN_BINARY +
                     "; echo $? > " + Path("exit.tmp") + "; stty -g > " + Path("after") + "; mv " +
                     Path("exit.tmp") + " " + Path("exit") + "; exec sleep 600") {}

  const TmuxSession& terminal() const { return session_; }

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

 private:
  std::string Path(const std::string& name) const { return (notes_.path() / name).string(); }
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

TEST_F(TerminalRunTest, BreakAfterTwelveShowsTheKeyPrompt) {
  TerminalRun run(temp_.path().string());
  ASSERT_TRUE(run.WaitForRow(0, "?"));
  run.terminal().SendKeys("12", true);
  ASSERT_TRUE(run.WaitForRow(0, "? 12"));
  run.terminal().SendKeys("C-c");
  ASSERT_TRUE(run.WaitForRow(1, "Hit any key to return to system"))
      << ::testing::PrintToString(run.terminal().Screen());
  EXPECT_FALSE(run.Ended());
  run.terminal().SendKeys("x", true);
  EXPECT_EQ(run.ExitCode(), 255);
  EXPECT_EQ(run.terminal().Screen(), Rows({"? 12*Break*", "Hit any key to return to system"}));
  run.ExpectSettingsPutBack();
  EXPECT_TRUE(FilesIn(temp_.path()).empty());
}

TEST_F(TerminalRunTest, ErrorReportWaitsForAKey) {
  TerminalRun run((temp_.path() / "missing").string());
  ASSERT_TRUE(run.WaitForRow(0, "?"));
  run.terminal().SendKeys("1", true);
  run.terminal().SendKeys("Enter");
  ASSERT_TRUE(run.WaitForRow(5, "Hit any key to return to system"))
      << ::testing::PrintToString(run.terminal().Screen());
  EXPECT_FALSE(run.Ended());
  run.terminal().SendKeys("y", true);
  EXPECT_EQ(run.ExitCode(), 76);
  // Once the terminal is back, standard error (the terminal here too) says
  // it in the host's words, on the row after the key prompt.
  Screen screen = run.terminal().Screen();
  ASSERT_GE(screen.size(), 7U);
  EXPECT_TRUE(screen[6].starts_with("morvalen: stat " + temp_.path().string() + "/MISSING: "))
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
  run.terminal().SendKeys("y", true);
  EXPECT_EQ(run.ExitCode(), 76);
  run.ExpectSettingsPutBack();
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
