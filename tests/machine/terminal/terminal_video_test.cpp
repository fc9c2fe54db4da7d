// The terminal screen on a pseudo-terminal: what it writes for the
// program's progress lines, and what it leaves behind.
#include "machine/terminal/terminal_video.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/console_output.h"
#include "console/console_setup.h"
#include "console/print.h"
#include "core/runtime.h"
#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

// A pseudo-terminal of 80x25 whose output is collected by a reader thread.
class Pty {
 public:
  Pty() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    // Bytes pass unchanged (no CR added to a line feed), so what is read is
    // exactly what was written.
    termios mode{};
    ::tcgetattr(slave_, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave_, TCSANOW, &mode);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        const int ready = ::poll(&p, 1, 50);
        if (ready > 0) {
          const ssize_t n = ::read(master_, buffer, sizeof buffer);
          if (n <= 0) break;
          std::lock_guard lock(mutex_);
          bytes_.append(buffer, static_cast<std::size_t>(n));
        } else if (stop_) {
          break;
        }
      }
    });
  }
  ~Pty() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  // What the terminal received, once at least `expected` bytes are in (or
  // a few seconds have passed).
  std::string Drain(std::uint64_t expected) {
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard lock(mutex_);
        if (bytes_.size() >= expected) return bytes_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(mutex_);
    return bytes_;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::thread reader_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string bytes_;
};

// The terminal screen on the pseudo-terminal, with the DOS services, keys
// and BIOS data of a scripted machine.
class PtyMachine : public Machine {
 public:
  explicit PtyMachine(int fd) : video_(fd, -1, 0) {}
  Dos& dos() override { return scripted_.dos(); }
  Video& video() override { return video_; }
  Keyboard& keyboard() override { return scripted_.keyboard(); }
  BiosData& bios() override { return scripted_.bios(); }
  TerminalVideo& terminal() { return video_; }

 private:
  testing::ScriptedMachine scripted_;
  TerminalVideo video_;
};

TEST(TerminalVideo, ProgressLinesCostLittleMoreThanTheirBytesAndLeaveTheLastRowAlone) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PtyMachine machine(pty.slave());
  Runtime rt(machine);
  // No answer to the position report: the start is the last row.
  EXPECT_EQ(machine.video().BiosCursor(), (ScreenPosition{24, 0}));
  SetUpConsole(rt);
  std::size_t lineBytes = 0;
  for (std::int16_t i = 1; i <= 255; ++i) {
    PrintIntegerAdjacent(rt, 36);
    PrintIntegerEndOfLine(rt, i);
    lineBytes += 5 + std::to_string(i).size() + 1 + 2;  // " 36  ", digits, blank, CR LF
  }
  RestoreConsoleScreen(rt);
  machine.video().Restore();
  const std::string bytes = pty.Drain(machine.terminal().bytesWritten());
  EXPECT_EQ(bytes.size(), machine.terminal().bytesWritten());
  EXPECT_LE(bytes.size(), 3 * lineBytes) << "for " << lineBytes << " bytes of lines";
  RecordProperty("terminalBytes", static_cast<int>(bytes.size()));
  RecordProperty("lineBytes", static_cast<int>(lineBytes));
  // The scroll region is rows 1 to 24, and nothing is drawn on row 25.
  EXPECT_NE(bytes.find("\x1b[1;24r"), std::string::npos);
  EXPECT_EQ(bytes.find("\x1b[25"), std::string::npos);
  // Put back: the region reset, then the cursor placed at the output
  // position (row 24, column 1) as the last thing written.
  const std::string tail = bytes.substr(bytes.size() - 20);
  EXPECT_NE(tail.find("\x1b[r"), std::string::npos);
  EXPECT_TRUE(bytes.ends_with("\x1b[24;1H")) << ::testing::PrintToString(tail);
}

TEST(TerminalVideo, DrawsOnlyCellsThatChangedAndGlyphsAsUtf8) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PtyMachine machine(pty.slave());
  Video& video = machine.video();
  const std::uint8_t first[] = {'a', 0xB0, 0x01};
  video.StoreCells({2, 3}, first, 0x07);
  video.SetCursorShape(kCursorHidden);
  video.Flush();
  const std::size_t afterFirst = pty.Drain(machine.terminal().bytesWritten()).size();
  // The same cells again: nothing to draw.
  video.StoreCells({2, 3}, first, 0x07);
  video.Flush();
  const std::string bytes = pty.Drain(machine.terminal().bytesWritten());
  EXPECT_EQ(bytes.size(), afterFirst);
  EXPECT_NE(bytes.find("\x1b[3;4Ha\xe2\x96\x91\xe2\x98\xba"), std::string::npos)
      << ::testing::PrintToString(bytes);
  // A new colour is set before the glyph that needs it.
  const std::uint8_t second[] = {'b'};
  video.StoreCells({0, 0}, second, 0x1E);
  video.Flush();
  EXPECT_NE(pty.Drain(machine.terminal().bytesWritten()).find("\x1b[0;33;44;1m"),
            std::string::npos);
}

// A scroll moves what the terminal shows with the cells: a glyph drawn
// before it is known one row up, and the row that came in is known blank,
// so writing either again draws nothing; the row the glyph left is drawn.
TEST(TerminalVideo, AScrollMovesWhatTheTerminalShows) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  PtyMachine machine(pty.slave());
  Video& video = machine.video();
  const std::uint8_t x[] = {'x'};
  const std::uint8_t blank[] = {' '};
  video.StoreCells({5, 2}, x, 0x07);
  video.Flush();
  video.ScrollUp(0, 24, 1, 0x07);
  video.Flush();
  const std::uint64_t afterScroll = machine.terminal().bytesWritten();
  video.StoreCells({4, 2}, x, 0x07);
  video.StoreCells({24, 7}, blank, 0x07);
  video.Flush();
  EXPECT_EQ(machine.terminal().bytesWritten(), afterScroll);
  video.StoreCells({5, 2}, x, 0x07);
  video.Flush();
  EXPECT_GT(machine.terminal().bytesWritten(), afterScroll);
}

// Which cells of an 80x25 terminal `bytes` write, and with what: cursor
// positions (CUP) are followed, other sequences are skipped, and each
// UTF-8 character fills one cell. Rows come back with trailing blanks cut.
struct DrawnCells {
  std::vector<std::string> rows = std::vector<std::string>(25, std::string(80, ' '));
  std::vector<bool> written = std::vector<bool>(80 * 25, false);
  int row = 0;
  int column = 0;
};

DrawnCells Replay(std::string_view bytes) {
  DrawnCells drawn;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] < 0x40 || bytes[end] > 0x7E)) ++end;
      if (end < bytes.size() && bytes[end] == 'H') {
        const std::string params(bytes.substr(i + 2, end - i - 2));
        const std::size_t semicolon = params.find(';');
        drawn.row = params.empty() ? 0 : std::stoi(params.substr(0, semicolon)) - 1;
        drawn.column =
            semicolon == std::string::npos ? 0 : std::stoi(params.substr(semicolon + 1)) - 1;
      }
      i = end + 1;
      continue;
    }
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    if (drawn.row < 25 && drawn.column < 80) {
      drawn.written[static_cast<std::size_t>(drawn.row * 80 + drawn.column)] = true;
      drawn.rows[static_cast<std::size_t>(drawn.row)][static_cast<std::size_t>(drawn.column)] =
          length == 1 ? bytes[i] : '#';
    }
    ++drawn.column;
    i += length;
  }
  for (std::string& row : drawn.rows) row.erase(row.find_last_not_of(' ') + 1);
  return drawn;
}

TEST(TerminalVideo, AfterAStopTheTerminalIsClearedAndTheWholeScreenDrawnInOneWrite) {
  // At a key wait the screen is flushed; mid-run the next drawing sends it.
  for (const bool atKeyWait : {true, false}) {
    Pty pty;
    ASSERT_TRUE(pty.ok());
    PtyMachine machine(pty.slave());
    TerminalVideo& terminal = machine.terminal();
    const std::uint8_t prompt[] = {'?', ' ', '3'};
    terminal.StoreCells({10, 0}, prompt, 0x07);
    terminal.SetCursorPosition({10, 3});
    terminal.Flush();
    const std::size_t before = pty.Drain(terminal.bytesWritten()).size();
    const std::uint64_t writes = terminal.writes();

    terminal.ForgetTerminalState();
    if (atKeyWait) {
      terminal.Flush();
    } else {
      const std::uint8_t line[] = {'3', '6'};
      terminal.StoreCells({11, 1}, line, 0x07);
      terminal.Render();
    }
    EXPECT_EQ(terminal.writes(), writes + 1) << atKeyWait;
    const std::string repaint = pty.Drain(terminal.bytesWritten()).substr(before);
    ASSERT_TRUE(repaint.starts_with("\x1b[0m\x1b[2J")) << ::testing::PrintToString(repaint);
    const DrawnCells drawn = Replay(repaint);
    EXPECT_EQ(std::count(drawn.written.begin(), drawn.written.end(), true), 80 * 25) << atKeyWait;
    for (std::size_t row = 0; row < 25; ++row) {
      const std::string expected = row == 10 ? "? 3" : (row == 11 && !atKeyWait ? " 36" : "");
      EXPECT_EQ(drawn.rows[row], expected) << atKeyWait << " row " << row;
    }
    // The cursor is put back where it stood.
    EXPECT_EQ(drawn.row, 10) << atKeyWait;
    EXPECT_EQ(drawn.column, 3) << atKeyWait;
  }
}

}  // namespace
}  // namespace morvalen::machine
