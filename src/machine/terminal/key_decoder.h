// Turns the bytes a terminal sends for its keys into BIOS key words
// (character in the low byte, scan code in the high byte).
//
//   printable ASCII        the character
//   UTF-8                  the code page 437 byte whose glyph the character
//                          is (as a byte entered with Alt and the keypad:
//                          no scan code); otherwise nothing
//   0Dh, 09h, 08h, 7Fh     Enter, Tab, Backspace (DEL is Backspace too)
//   other control bytes    the Ctrl key of that letter, with its scan code
//   ESC [ ... / ESC O ...  the cursor keys, Home, End, Ins, Del, PgUp, PgDn,
//                          F1 to F12, Shift-Tab, with Shift, Ctrl and Alt
//   ESC and another byte   that key with Alt, as the enhanced keyboard gives
//                          it (Alt-A 1E00h, Alt-Enter 1C00h, Alt-. 3400h);
//                          nothing where the keyboard has no such key
//   ESC ESC and a sequence the sequence's key with Alt
//   ESC alone              Esc, once the pause after it has passed; ESC [
//                          and ESC O alone are Alt-[ and Alt-O
//
// The decoder holds the bytes of an unfinished sequence; Pause() tells it
// that no byte followed within the short pause.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morvalen::machine {

class KeyDecoder {
 public:
  // One byte from the terminal; the keys it completes are appended to `keys`.
  void Feed(std::uint8_t byte, std::vector<std::uint16_t>& keys);
  // No byte came within the pause: an unfinished sequence is taken for what
  // was typed (a lone ESC is Esc).
  void Pause(std::vector<std::uint16_t>& keys);
  // True while bytes of an unfinished sequence are held.
  bool Pending() const { return state_ != State::kGround; }
  void Reset();

 private:
  enum class State { kGround, kEscape, kCsi, kSs3, kUtf8 };

  void Ground(std::uint8_t byte, std::vector<std::uint16_t>& keys);
  void Escape(std::uint8_t byte, std::vector<std::uint16_t>& keys);
  void Csi(std::uint8_t byte, std::vector<std::uint16_t>& keys);
  void Ss3(std::uint8_t byte, std::vector<std::uint16_t>& keys);
  void Utf8(std::uint8_t byte, std::vector<std::uint16_t>& keys);
  void FinishCsi(std::uint8_t final, std::vector<std::uint16_t>& keys);
  void FinishSs3(std::uint8_t final, std::vector<std::uint16_t>& keys);
  // Back to the ground state, with the byte taken afresh.
  void Restart(std::uint8_t byte, std::vector<std::uint16_t>& keys);

  State state_ = State::kGround;
  bool alt_ = false;          // an ESC stands before the key being decoded
  std::string params_;        // parameter bytes of a CSI sequence
  char32_t utf8Value_ = 0;    // the character being decoded
  int utf8Left_ = 0;          // continuation bytes still expected
  char32_t utf8Minimum_ = 0;  // smallest value for the length (no overlongs)
};

}  // namespace morvalen::machine
