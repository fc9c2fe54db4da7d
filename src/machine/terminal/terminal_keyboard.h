// The keyboard of a host terminal. While keys are awaited the terminal is in
// raw mode (no echo, no line editing, no signals: Ctrl-C arrives as 03h);
// between waits it keeps the mode it had, without echo; that mode is put
// back whole when the keyboard is restored. Bytes and escape sequences become BIOS key
// words through the KeyDecoder; a lone ESC counts as Esc after a short
// pause. When the terminal is gone (end of input, an error), Take delivers
// Ctrl-Break (0000h), which ends any wait for a key.
#pragma once

#include <termios.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "machine/keyboard.h"
#include "machine/terminal/key_decoder.h"

namespace morvalen::machine {

// The terminal's mode `found` with its input taken byte for byte: no line
// editing, no echo, no translation of CR and NL, no flow-control keys.
// Signal keys stay as they are.
termios ByteInput(const termios& found);

class TerminalKeyboard final : public Keyboard {
 public:
  explicit TerminalKeyboard(int fd, int escapePauseMs = 40);
  ~TerminalKeyboard() override;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;

  std::optional<std::uint16_t> Peek() override;
  std::uint16_t Take() override;
  void DiscardTypeAhead() override;
  void StopAwaiting() override;

  // Bytes the terminal sent before this keyboard read any (typed while the
  // screen asked for the cursor position): they are the first keys.
  void TypedAhead(std::string_view bytes);

  // Puts the terminal's mode back as it was found.
  void Restore();
  // The mode as found (for a signal handler); none when fd is no terminal.
  const std::optional<termios>& savedMode() const { return saved_; }

  // For the signal handlers: the mode as found, and again the mode the
  // keyboard had set (raw while keys are awaited).
  void PutBackNow() const noexcept;
  void ResumeNow() const noexcept;
  // Runs when a signal has interrupted a wait for keys; it may leave by
  // throwing, which abandons the wait.
  void OnInterrupted(std::function<void()> hook) { interrupted_ = std::move(hook); }

 private:
  void EnterRaw();
  void EnterQuiet();
  enum class ReadResult { kBytes, kNothing, kGone };
  // Reads what the terminal has sent, waiting at most `timeoutMs` (-1: no
  // limit) for the first byte.
  ReadResult ReadBytes(int timeoutMs);
  // Turns bytes from the terminal into waiting keys.
  void Decode(std::span<const std::uint8_t> bytes);
  // Decodes until a key is waiting or no byte is left; with `wait`, waits
  // for one.
  void Fill(bool wait);

  // The mode the keyboard set last: it is recorded before it is set, so a
  // handler that comes in between sets the same one.
  enum class Mode { kFound, kQuiet, kRaw };
  void Apply(Mode mode, const termios& settings);

  int fd_;
  int escapePauseMs_;
  std::optional<termios> saved_;
  termios quietMode_{};
  termios rawMode_{};
  std::atomic<Mode> mode_{Mode::kFound};
  std::function<void()> interrupted_;
  bool gone_ = false;
  KeyDecoder decoder_;
  std::deque<std::uint16_t> keys_;
  std::vector<std::uint16_t> decoded_;
};

}  // namespace morvalen::machine
