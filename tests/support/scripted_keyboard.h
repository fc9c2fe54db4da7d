// A keyboard that plays back key words given in advance, for tests.
//
// The script is a queue of key words with optional pauses between them. A
// pause is where the typist stops: Peek sees no key waiting there, Take
// waits it out (the next key is typed), and discarding the type-ahead drops
// the keys up to the next pause only, so keys scripted after a pause are the
// ones typed later, after the discard.
//
// Taking a key when none is left is a fault of the test's script, not a
// state the program can wait out: Take then writes a note to standard error
// and aborts, so a test never hangs on a missing key.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>

#include "machine/keyboard.h"

namespace morvalen::machine {

// Key words of the keys that have no character (scan code high, 00h low),
// and the control keys with their scan codes.
namespace keys {
inline constexpr std::uint16_t kBreak = 0x0000;
inline constexpr std::uint16_t kEnter = 0x1C0D;
inline constexpr std::uint16_t kBackspace = 0x0E08;
inline constexpr std::uint16_t kTab = 0x0F09;
inline constexpr std::uint16_t kShiftTab = 0x0F00;
inline constexpr std::uint16_t kEsc = 0x011B;
inline constexpr std::uint16_t kCtrlC = 0x2E03;
inline constexpr std::uint16_t kCtrlT = 0x1414;
inline constexpr std::uint16_t kHome = 0x4700;
inline constexpr std::uint16_t kUp = 0x4800;
inline constexpr std::uint16_t kPgUp = 0x4900;
inline constexpr std::uint16_t kLeft = 0x4B00;
inline constexpr std::uint16_t kRight = 0x4D00;
inline constexpr std::uint16_t kEnd = 0x4F00;
inline constexpr std::uint16_t kDown = 0x5000;
inline constexpr std::uint16_t kPgDn = 0x5100;
inline constexpr std::uint16_t kIns = 0x5200;
inline constexpr std::uint16_t kDel = 0x5300;
inline constexpr std::uint16_t kCtrlLeft = 0x7300;
inline constexpr std::uint16_t kCtrlRight = 0x7400;
inline constexpr std::uint16_t kCtrlEnd = 0x7500;
inline constexpr std::uint16_t kCtrlPgDn = 0x7600;
inline constexpr std::uint16_t kCtrlHome = 0x7700;
inline constexpr std::uint16_t kCtrlPgUp = 0x8400;
inline constexpr std::uint16_t kF1 = 0x3B00;
inline constexpr std::uint16_t kF10 = 0x4400;
inline constexpr std::uint16_t kF11 = 0x8500;
inline constexpr std::uint16_t kF12 = 0x8600;
inline constexpr std::uint16_t kShiftF1 = 0x5400;
inline constexpr std::uint16_t kAltA = 0x1E00;
}  // namespace keys

class ScriptedKeyboard final : public Keyboard {
 public:
  ScriptedKeyboard() = default;

  // Queues one key word.
  void Press(std::uint16_t keyWord) { keys_.push_back(Entry{false, keyWord}); }
  void Press(std::span<const std::uint16_t> keyWords);
  // Queues the characters of `text` as typed keys (character in the low
  // byte, scan code 0), then Enter when `enter` is set.
  void Type(std::string_view text, bool enter = false);
  // The typist stops here (see above).
  void Pause();

  std::optional<std::uint16_t> Peek() override;
  std::uint16_t Take() override;
  void DiscardTypeAhead() override;

  // Key words still scripted (pauses not counted).
  std::size_t pending() const;
  int discards() const { return discards_; }
  int taken() const { return taken_; }

 private:
  struct Entry {
    bool pause = false;
    std::uint16_t keyWord = 0;
  };
  std::deque<Entry> keys_;
  int discards_ = 0;
  int taken_ = 0;
};

}  // namespace morvalen::machine
