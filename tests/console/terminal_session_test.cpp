// The count dialogue on a real terminal: tmux at 80x25 runs the program (this
// test program started again as the child below, on the host machine) and
// the screen is read back. The terminal's mode must be the same after the
// run as before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/startup.h"
#include "machine/host_machine.h"
#include "tmux_session.h"

namespace morvalen {
namespace {

using testing::ReadFile;
using testing::ScreenText;
using testing::TmuxSession;
using Screen = std::vector<std::string>;

constexpr const char* kChildVariable = "MORVALEN_CONSOLE_TERMINAL_CHILD";

// The program itself, run when the variable is set (by the tests below).
TEST(TerminalChild, RunsTheProgram) {
  if (std::getenv(kChildVariable) == nullptr) GTEST_SKIP() << "run by the terminal tests";
  machine::HostMachine host;
  StartUp(host);
}

class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A short name of its own: DOS reaches a directory by its 8.3 name, and
    // sessions running side by side must not share one.
    dir_ = std::filesystem::path("/tmp") /
           ("mc" + std::to_string(testing::UniqueNumber(100000, 999999)));
    std::filesystem::create_directories(dir_ / "temp");
    const std::string self =
        (std::filesystem::path(MORVALEN_BINARY).parent_path() / "test_console").string();
    const std::string d = dir_.string();
    // The shell notes the terminal's mode, runs the program, notes the exit
    // code and the mode, and then stays, writing nothing, so the screen can
    // be read as the program left it.
    const std::string temp = TempSetting();
    const std::string command =
        "stty -g > " + d + "/before; " + "sh -c 'echo $$ > " + d + "/pid; exec env TEMP=" + d +
        temp + " " + kChildVariable + "=1 " + self +
        " --gtest_filter=TerminalChild.RunsTheProgram' > /dev/tty; echo rc=$? > " + d +
        "/rc; stty -g > " + d + "/after; sleep 60";
    session_ = std::make_unique<TmuxSession>(name, "sh -c " + TmuxSession::Quote(command));
    ASSERT_TRUE(session_->started());
  }
  // Where TEMP points, below the session's directory.
  virtual std::string TempSetting() const { return "/temp"; }

  void TearDown() override {
    session_.reset();
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Waits for a screen that shows `text` on some row; returns that row
  // (1-based) or 0.
  int WaitForRow(const std::string& text, Screen& screen) {
    int found = 0;
    session_->WaitFor(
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
    const std::filesystem::path after = dir_ / "after";
    ASSERT_TRUE(session_->WaitFor(
        [&](const Screen&) {
          return std::filesystem::exists(after) && std::filesystem::file_size(after) > 0;
        },
        screen))
        << ScreenText(screen);
    EXPECT_EQ(ReadFile(dir_.string() + "/rc"), "rc=" + exitCode + "\n");
    const std::string before = ReadFile(dir_.string() + "/before");
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(ReadFile(dir_.string() + "/after"), before);
  }

  std::filesystem::path dir_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalSession, TheDialogueRowByRow) {
  Screen screen;
  const int r = WaitForRow("?", screen);
  ASSERT_GT(r, 0) << ScreenText(screen);
  session_->Keys("abc", true);
  session_->Keys("Enter");
  ASSERT_EQ(WaitForRow("Redo from start", screen), r + 2) << ScreenText(screen);
  session_->Keys("70000", true);
  session_->Keys("Enter");
  ASSERT_EQ(WaitForRow("Overflow", screen), r + 5) << ScreenText(screen);
  session_->Keys("2.5", true);
  session_->Keys("Enter");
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
  session_->Keys("3", true);
  session_->Keys("Home");
  session_->Keys("IC");
  session_->Keys("1", true);
  ASSERT_EQ(WaitForRow("? 13", screen), r) << ScreenText(screen);
  // Left arrow to index 0, Del: "3"; End, Backspace, "2": "2".
  session_->Keys("Left");
  session_->Keys("DC");
  ASSERT_EQ(WaitForRow("? 3", screen), r) << ScreenText(screen);
  session_->Keys("End");
  session_->Keys("BSpace");
  session_->Keys("2", true);
  ASSERT_EQ(WaitForRow("? 2", screen), r) << ScreenText(screen);
  // Ctrl-T shows the KeyLine on the last row, and leaves the line alone.
  session_->Keys("C-t");
  std::string keyLine;
  for (int key = 1; key <= 10; ++key) {
    std::string cell = std::to_string(key);
    cell.resize(8, ' ');
    keyLine += cell;
  }
  while (keyLine.back() == ' ') keyLine.pop_back();
  ASSERT_EQ(WaitForRow(keyLine, screen), 25) << ScreenText(screen);
  EXPECT_EQ(screen[static_cast<std::size_t>(r - 1)], "? 2");
  session_->Keys("Enter");
  ASSERT_GT(WaitForRow(" 36  2", screen), 0) << ScreenText(screen);
  EXPECT_EQ(screen[24], keyLine);
  ExpectEnd("0");
}

TEST_F(TerminalSession, CtrlCBreaksAfterTheTypedText) {
  Screen screen;
  const int r = WaitForRow("?", screen);
  ASSERT_GT(r, 0) << ScreenText(screen);
  session_->Keys("12", true);
  ASSERT_EQ(WaitForRow("? 12", screen), r) << ScreenText(screen);
  session_->Keys("C-c");
  ASSERT_EQ(WaitForRow("? 12*Break*", screen), r) << ScreenText(screen);
  ASSERT_EQ(WaitForRow("Hit any key to return to system", screen), r + 1) << ScreenText(screen);
  session_->Keys("x", true);
  ExpectEnd("255");
}

TEST_F(TerminalSession, ScrollingKeepsTheLastRowFree) {
  Screen screen;
  ASSERT_GT(WaitForRow("?", screen), 0) << ScreenText(screen);
  session_->Keys("40", true);
  session_->Keys("Enter");
  ASSERT_EQ(WaitForRow(" 36  40", screen), 23) << ScreenText(screen);
  EXPECT_EQ(screen[21], " 36  39");
  EXPECT_EQ(screen[24], "");
  ExpectEnd("0");
}

// A directory that does not exist: the first open fails and the run ends
// with an error report and the key prompt.
class TerminalSessionWithoutTemp : public TerminalSession {
 protected:
  std::string TempSetting() const override { return "/missing"; }
};

TEST_F(TerminalSessionWithoutTemp, ASignalDuringTheKeyPromptPutsTheTerminalBack) {
  Screen screen;
  ASSERT_GT(WaitForRow("?", screen), 0) << ScreenText(screen);
  session_->Keys("1", true);
  session_->Keys("Enter");
  ASSERT_GT(WaitForRow("Hit any key to return to system", screen), 0) << ScreenText(screen);
  // The key prompt waits in raw mode with the cursor hidden.
  EXPECT_EQ(session_->Query("#{cursor_flag}"), "0");
  const std::string pid = ReadFile(dir_.string() + "/pid");
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(std::system(("kill -TERM " + pid).c_str()), 0);
  ExpectEnd(std::to_string(128 + 15));
  EXPECT_EQ(session_->Query("#{cursor_flag}"), "1");
}

}  // namespace
}  // namespace morvalen
