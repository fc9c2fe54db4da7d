// The machine of a real run.
#include "machine/host_machine.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "machine/host_diagnosis.h"
#include "machine/host_dos_config.h"
#include "machine/memory_video.h"
#include "machine/terminal_keyboard.h"
#include "machine/terminal_video.h"

namespace morvalen::machine {

namespace {

// A keyboard for a run without a terminal: no key is ever waiting, and a
// key awaited is Ctrl-Break, which ends the wait (and the run) at once.
class NoKeyboard final : public Keyboard {
 public:
  std::optional<std::uint16_t> Peek() override { return std::nullopt; }
  std::uint16_t Take() override { return 0x0000; }
  void DiscardTypeAhead() override {}
};

// What a signal handler needs to put the terminal back. A handler can use
// only what is set up beforehand, so this lives outside any object.
struct SignalRestore {
  int fd = -1;
  bool haveMode = false;
  termios mode{};
};
SignalRestore gSignalRestore;

// Resets the scroll region (keeping the cursor where it is), the colours,
// the cursor shape and its visibility.
constexpr char kSignalSequence[] =
    "\x1b"
    "7\x1b[r\x1b"
    "8\x1b[0m\x1b[0 q\x1b[?25h";

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RestoreOnSignal(int signalNumber) {
  const SignalRestore& r = gSignalRestore;
  if (r.fd >= 0) {
    ssize_t ignored = ::write(r.fd, kSignalSequence, sizeof kSignalSequence - 1);
    static_cast<void>(ignored);
    if (r.haveMode) ::tcsetattr(r.fd, TCSANOW, &r.mode);
  }
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
}

void InstallSignalHandlers() {
  for (int s : kSignals) {
    struct sigaction action {};
    action.sa_handler = RestoreOnSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(s, &action, nullptr);
  }
}

void RemoveSignalHandlers() {
  for (int s : kSignals) ::signal(s, SIG_DFL);
  gSignalRestore = SignalRestore{};
}

// One line on standard error, written whole or not at all worth retrying.
void WriteErrorLine(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(2, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

int OpenControllingTerminal() {
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

HostMachine::HostMachine() {
  const bool inputTerminal = ::isatty(0) == 1;
  const bool outputTerminal = ::isatty(1) == 1;
  int screenFd = -1;
  int reportFd = -1;
  if (outputTerminal) {
    screenFd = 1;
    reportFd = inputTerminal ? 0 : (ownedTerminal_ = OpenControllingTerminal());
  } else if (inputTerminal) {
    screenFd = ownedTerminal_ = OpenControllingTerminal();
    reportFd = 0;
  }
  if (screenFd >= 0) {
    auto video = std::make_unique<TerminalVideo>(screenFd, reportFd);
    terminalVideo_ = video.get();
    video_ = std::move(video);
  } else {
    video_ = std::make_unique<MemoryVideo>(80, 25, ScreenPosition{24, 0});
  }
  if (inputTerminal) {
    auto keyboard = std::make_unique<TerminalKeyboard>(0);
    terminalKeyboard_ = keyboard.get();
    keyboard_ = std::move(keyboard);
  } else {
    keyboard_ = std::make_unique<NoKeyboard>();
  }

  if (terminalVideo_ != nullptr || terminalKeyboard_ != nullptr) {
    gSignalRestore.fd = screenFd >= 0 ? screenFd : 0;
    if (terminalKeyboard_ != nullptr && terminalKeyboard_->savedMode()) {
      gSignalRestore.haveMode = true;
      gSignalRestore.mode = *terminalKeyboard_->savedMode();
    }
    InstallSignalHandlers();
  }

  HostDosConfig config = ConfigFromProcess(video_.get(), keyboard_.get());
  // HostDos has written handle 1 and put the screen back; the keyboard's
  // mode follows, then the process ends.
  config.exit = [this](std::uint8_t code) {
    RestoreTerminal();
    if (report_) WriteErrorLine(DiagnosisLine(dos_->Diagnose(*report_)));
    ::_exit(code);
  };
  dos_ = std::make_unique<HostDos>(std::move(config));

  flushingKeyboard_ = std::make_unique<FlushingKeyboard>(*keyboard_, *dos_);
  programKeyboard_ = flushingKeyboard_.get();
  programVideo_ = video_.get();
  // Without a trace the program talks to the screen and keyboard directly.
  if (dos_->trace().enabled()) {
    tracingKeyboard_ = std::make_unique<TracingKeyboard>(*programKeyboard_, dos_->trace(), bios_);
    tracingVideo_ = std::make_unique<TracingVideo>(*video_, dos_->trace());
    programKeyboard_ = tracingKeyboard_.get();
    programVideo_ = tracingVideo_.get();
  }
}

HostMachine::~HostMachine() {
  if (dos_) dos_->FlushOutput();
  RestoreTerminal();
  tracingVideo_.reset();
  tracingKeyboard_.reset();
  flushingKeyboard_.reset();
  dos_.reset();
  if (ownedTerminal_ >= 0) ::close(ownedTerminal_);
}

void HostMachine::RestoreTerminal() {
  if (terminalVideo_ != nullptr) {
    terminalVideo_->Flush();
    terminalVideo_->Restore();
  }
  if (terminalKeyboard_ != nullptr) terminalKeyboard_->Restore();
  RemoveSignalHandlers();
}

}  // namespace morvalen::machine
