// The count dialogue on a real terminal: tmux at 80x25 runs the built
// program and the screen is read back. The terminal's mode must be the same after the
// run as before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/host_files.h"
#include "support/tmux_session.h"

namespace morvalen {
namespace {

using testing::ReadHostFile;
using testing::ScreenText;
using testing::TemporaryDirectory;
using testing::TmuxSession;
using Screen = testing::TerminalScreen;

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A short upper-case name of its own: DOS reaches the directory by its
    // exact bytes, and sessions running side by side never share one.
    dir_ = std::make_unique<TemporaryDirectory>('C');
    std::filesystem::create_directories(Dir() / "TEMP");
    const std::string d = Dir().string();
    // The shell notes the terminal's mode, runs the program, notes the exit
    // code and the mode, and then stays, writing nothing, so the screen can
    // be read as the program left it.
    const std::string temp = TempSetting();
    const std::string command = "stty -g > " + d + "/before; " + "sh -c 'echo $$ > " + d +
                                "/pid; exec env TEMP=" + d + temp + " " + MORVALEN_BINARY +
                                "' > /dev/tty; echo rc=$? > " + d + "/rc; stty -g > " + d +
                                "/after; sleep 60";
    session_ = std::make_unique<TmuxSession>(name, "sh -c " + TmuxSession::Quote(command));
    ASSERT_TRUE(session_->started());
  }
  // Where TEMP points, below the session's directory.
  virtual std::string TempSetting() const { return "/TEMP"; }

  void TearDown() override {
    session_.reset();
    dir_.reset();
  }

  // Waits for a screen that shows `text` on some row; returns that row
  // (1-based) or 0.
  int WaitForRow(const std::string& text, Screen& screen) {
    int found = 0;
    session_->WaitForScreen(
        [&](const Screen& s) {
          for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == text) {
              found = static_cast<int>(i) + 1;
              return true;
            }
          }
          return false;
        },
        screen);
    return found;
  }

  // After the run: the exit code, and the terminal's mode as it was.
  void ExpectEnd(const std::string& exitCode) {
    Screen screen;
    const std::filesystem::path after = Dir() / "after";
    ASSERT_TRUE(session_->WaitForScreen(
        [&](const Screen&) {
          return std::filesystem::exists(after) && std::filesystem::file_size(after) > 0;
        },
        screen))
        << ScreenText(screen);
    EXPECT_EQ(ReadHostFile(Dir() / "rc"), "rc=" + exitCode + "\n");
    const std::string before = ReadHostFile(Dir() / "before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadHostFile(Dir() / "after"), before);
  }

  const std::filesystem::path& Dir() const { return dir_->path(); }

  std::unique_ptr<TemporaryDirectory> dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalSession, TheDialogueRowByRow) {
  Screen screen;
  const int r = WaitForRow("?", screen);
  ASSERT_GT(r, 0) << ScreenText(screen);
  session_->SendKeys("abc", true);
  session_->SendKeys("Enter");
  ASSERT_EQ(WaitForRow("Redo from start", screen), r + 2) << ScreenText(screen);
  session_->SendKeys("70000", true);
  session_->SendKeys("Enter");
  ASSERT_EQ(WaitForRow("Overflow", screen), r + 5) << ScreenText(screen);
  session_->SendKeys("2.5", true);
  session_->SendKeys("Enter");
  ASSERT_GT(WaitForRow(" 36  2", screen), 0) << ScreenText(screen);
  const Screen expected{"? abc",           "",      "Redo from start", "? 70000", "", "Overflow",
                        "Redo from start", "? 2.5", " 36  1",          " 36  2"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(screen[static_cast<std::size_t>(r - 1) + i], expected[i]) << ScreenText(screen);
  }
  ExpectEnd("0");
}

TEST_F(TerminalSession, EditingKeysAndTheKeyLine) {
  Screen screen;
  const int r = WaitForRow("?", screen);
  ASSERT_GT(r, 0) << ScreenText(screen);
  // "3", Home, Ins, "1": "13".
  session_->SendKeys("3", true);
  session_->SendKeys("Home");
  session_->SendKeys("IC");
  session_->SendKeys("1", true);
  ASSERT_EQ(WaitForRow("? 13", screen), r) << ScreenText(screen);
  // Left arrow to index 0, Del: "3"; End, Backspace, "2": "2".
  session_->SendKeys("Left");
  session_->SendKeys("DC");
  ASSERT_EQ(WaitForRow("? 3", screen), r) << ScreenText(screen);
  session_->SendKeys("End");
  session_->SendKeys("BSpace");
  session_->SendKeys("2", true);
  ASSERT_EQ(WaitForRow("? 2", screen), r) << ScreenText(screen);
  // Ctrl-T shows the KeyLine on the last row, and leaves the line alone.
  session_->SendKeys("C-t");
  std::string keyLine;
  for (int key = 1; key <= 10; ++key) {
    std::string cell = std::to_string(key);
    cell.resize(8, ' ');
    keyLine += cell;
  }
  while (keyLine.back() == ' ') keyLine.pop_back();
  ASSERT_EQ(WaitForRow(keyLine, screen), 25) << ScreenText(screen);
  EXPECT_EQ(screen[static_cast<std::size_t>(r - 1)], "? 2");
  session_->SendKeys("Enter");
  ASSERT_GT(WaitForRow(" 36  2", screen), 0) << ScreenText(screen);
  EXPECT_EQ(screen[24], keyLine);
  ExpectEnd("0");
}

TEST_F(TerminalSession, CtrlCBreaksAfterTheTypedText) {
  Screen screen;
  const int r = WaitForRow("?", screen);
  ASSERT_GT(r, 0) << ScreenText(screen);
  session_->SendKeys("12", true);
  ASSERT_EQ(WaitForRow("? 12", screen), r) << ScreenText(screen);
  session_->SendKeys("C-c");
  ASSERT_EQ(WaitForRow("? 12*Break*", screen), r) << ScreenText(screen);
  ASSERT_EQ(WaitForRow("Hit any key to return to system", screen), r + 1) << ScreenText(screen);
  EXPECT_TRUE(session_->TypeUntil("x", [&] { return std::filesystem::exists(Dir() / "rc"); }));
  // Typed on the terminal, the break ends the process by SIGINT.
  ExpectEnd("130");
}

TEST_F(TerminalSession, ScrollingKeepsTheLastRowFree) {
  Screen screen;
  ASSERT_GT(WaitForRow("?", screen), 0) << ScreenText(screen);
  session_->SendKeys("40", true);
  session_->SendKeys("Enter");
  ASSERT_EQ(WaitForRow(" 36  40", screen), 23) << ScreenText(screen);
  EXPECT_EQ(screen[21], " 36  39");
  EXPECT_EQ(screen[24], "");
  ExpectEnd("0");
}

// A directory that does not exist: the first open fails and the run ends
// with an error report and the key prompt.
class TerminalSessionWithoutTemp : public TerminalSession {
 protected:
  std::string TempSetting() const override { return "/MISSING"; }
};

TEST_F(TerminalSessionWithoutTemp, ASignalDuringTheKeyPromptPutsTheTerminalBack) {
  Screen screen;
  ASSERT_GT(WaitForRow("?", screen), 0) << ScreenText(screen);
  session_->SendKeys("1", true);
  session_->SendKeys("Enter");
  ASSERT_GT(WaitForRow("Hit any key to return to system", screen), 0) << ScreenText(screen);
  // The key prompt waits in raw mode with the cursor hidden.
  EXPECT_EQ(session_->Query("#{cursor_flag}"), "0");
  const std::string pid = ReadHostFile(Dir() / "pid");
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
  ExpectEnd(std::to_string(128 + 15));
  EXPECT_EQ(session_->Query("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace morvalen
