// The terminal screen on a pseudo-terminal: what it writes for the
// program's progress lines, and what it leaves behind.
#include "machine/terminal_video.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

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

}  // namespace
}  // namespace morvalen::machine
