// The machine of a real run.
#include "machine/host_machine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "machine/diagnosis/diagnosis.h"
#include "machine/disk/disk.h"
#include "machine/process/process.h"
#include "machine/terminal/terminal.h"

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

// One line on standard error, written whole or not at all worth retrying.
// Standard error may be a file at the file size limit: the line is then
// cut short, and the run still ends with the exit code of its report.
void WriteErrorLine(const std::string& line) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigemptyset(&ignore.sa_mask);
  struct sigaction sizeLimit {};
  const bool ignored = ::sigaction(SIGXFSZ, &ignore, &sizeLimit) == 0;
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(2, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (ignored) ::sigaction(SIGXFSZ, &sizeLimit, nullptr);
}

// Ends the process as the terminal's interrupt key would have: by SIGINT,
// under the disposition the process started with (the machine's handlers
// are gone by now). Started with SIGINT ignored or blocked, the process
// ends with `code` instead.
[[noreturn]] void EndAsInterrupted(std::uint8_t code) {
  ::raise(SIGINT);
  ::_exit(code);
}

int OpenControllingTerminal() {
  return ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

HostMachine::HostMachine()
    : signals_(std::make_unique<SignalHandling>(static_cast<SignalClient&>(*this))) {
  // A signal that comes while the machine is being built is acted on once
  // it is whole.
  const SignalSection section;
  const bool inputTerminal = placeholders_.Terminal(0);
  const bool outputTerminal = placeholders_.Terminal(1);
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
    safeVideo_ = std::make_unique<SignalSafeVideo>(*terminalVideo_);
    screen_ = safeVideo_.get();
  } else {
    video_ = std::make_unique<MemoryVideo>(80, 25, ScreenPosition{24, 0});
    screen_ = video_.get();
  }
  if (inputTerminal) {
    auto keyboard = std::make_unique<TerminalKeyboard>(0);
    // Keys typed while the screen waited for the cursor report are the
    // keyboard's first keys.
    if (terminalVideo_ != nullptr && reportFd == 0)
      keyboard->TypedAhead(terminalVideo_->TakeTypedAhead());
    terminalKeyboard_ = keyboard.get();
    terminalKeyboard_->OnInterrupted([this] { KeyWaitInterrupted(); });
    keyboard_ = std::move(keyboard);
  } else {
    keyboard_ = std::make_unique<NoKeyboard>();
  }

  HostDosConfig config = ConfigFromProcess(screen_, keyboard_.get(), inputTerminal, outputTerminal);
  // HostDos has written handle 1 and put the screen back; the keyboard's
  // mode follows, then the process ends.
  config.exit = [this](std::uint8_t code) {
    RestoreTerminal();
    if (report_) {
      WriteErrorLine(DiagnosisLine(dos_->Diagnose(*report_)));
    } else if (const std::optional<std::string> old = dos_->OldDosLine()) {
      WriteErrorLine(*old);
    }
    if (const std::optional<std::string> lost = dos_->StdoutWriteErrorLine()) {
      WriteErrorLine(*lost);
    }
    dos_->directoryIndex().CloseWatchAfterExit();
    if (interrupted_) EndAsInterrupted(code);
    ::_exit(code);
  };
  dos_ = std::make_unique<HostDos>(std::move(config));

  flushingKeyboard_ = std::make_unique<FlushingKeyboard>(*keyboard_, *dos_);
  programKeyboard_ = flushingKeyboard_.get();
  programVideo_ = screen_;
  programDos_ = dos_.get();
  // Without a trace the program talks to DOS, the screen and the keyboard
  // directly.
  if (dos_->trace().enabled()) {
    tracingDos_ = std::make_unique<TracingDos>(*dos_, dos_->trace());
    programDos_ = tracingDos_.get();
    tracingKeyboard_ = std::make_unique<TracingKeyboard>(*programKeyboard_, dos_->trace(), bios_);
    tracingVideo_ = std::make_unique<TracingVideo>(*screen_, dos_->trace());
    programKeyboard_ = tracingKeyboard_.get();
    programVideo_ = tracingVideo_.get();
  }
}

HostMachine::~HostMachine() {
  if (dos_) dos_->FlushOutput();
  RestoreTerminal();
  tracingDos_.reset();
  tracingVideo_.reset();
  tracingKeyboard_.reset();
  flushingKeyboard_.reset();
  dos_.reset();
  if (ownedTerminal_ >= 0) ::close(ownedTerminal_);
}

void HostMachine::RestoreTerminal() {
  {
    const SignalSection section;
    if (terminalVideo_ != nullptr) {
      screen_->Flush();
      screen_->Restore();
    }
    if (terminalKeyboard_ != nullptr) terminalKeyboard_->Restore();
  }
  // From here on a signal takes its course as it found it.
  if (signals_) signals_->Detach();
}

void HostMachine::KeyWaitInterrupted() {
  // Back from a stop: the screen is drawn again now, not at the next key.
  if (TakeResumed()) screen_->Flush();
  TakeDivideSignal();
}

void HostMachine::WriteOutNow() noexcept {
  if (dos_) dos_->standardOutput().WriteOutNow();
  if (terminalVideo_ != nullptr) terminalVideo_->WriteOutNow();
}

void HostMachine::PutTerminalBackNow() noexcept {
  if (terminalVideo_ != nullptr) terminalVideo_->WriteRestoreNow();
  if (terminalKeyboard_ != nullptr) terminalKeyboard_->PutBackNow();
}

void HostMachine::ResumeTerminalNow() noexcept {
  if (terminalKeyboard_ != nullptr) terminalKeyboard_->ResumeNow();
  if (terminalVideo_ != nullptr) terminalVideo_->ForgetTerminalState();
}

}  // namespace morvalen::machine
