// The BIOS key words of the terminal's keys.
#include "machine/terminal/key_words.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace morvalen::machine {

namespace {

// Scan codes of the letter keys A to Z.
constexpr std::array<std::uint8_t, 26> kLetterScan{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The scan codes of a cursor-block key, alone, with Ctrl and with Alt.
struct NamedScans {
  Named key;
  std::uint8_t plain, ctrl, alt;
};

constexpr std::array<NamedScans, 10> kNamedScans{{
    {Named::kUp, 0x48, 0x8D, 0x98},
    {Named::kDown, 0x50, 0x91, 0xA0},
    {Named::kRight, 0x4D, 0x74, 0x9D},
    {Named::kLeft, 0x4B, 0x73, 0x9B},
    {Named::kHome, 0x47, 0x77, 0x97},
    {Named::kEnd, 0x4F, 0x75, 0x9F},
    {Named::kIns, 0x52, 0x92, 0xA2},
    {Named::kDel, 0x53, 0x93, 0xA3},
    {Named::kPgUp, 0x49, 0x84, 0x99},
    {Named::kPgDn, 0x51, 0x76, 0xA1},
}};

constexpr bool InNamedOrder() {
  for (std::size_t i = 0; i < kNamedScans.size(); ++i) {
    if (static_cast<std::size_t>(kNamedScans[i].key) != i) return false;
  }
  return true;
}
static_assert(InNamedOrder(), "kNamedScans is indexed by Named");

// The key a printable character is typed with (US layout): with Alt held
// the keyboard ignores Shift, so "!" is the key of "1" and "A" that of "a".
std::uint8_t UnshiftedKey(std::uint8_t byte) {
  constexpr std::string_view kShifted = "!@#$%^&*()_+{}:\"~|<>?";
  constexpr std::string_view kPlain = "1234567890-=[];'`\\,./";
  if (const std::size_t at = kShifted.find(static_cast<char>(byte)); at != kShifted.npos) {
    return static_cast<std::uint8_t>(kPlain[at]);
  }
  if (byte >= 'A' && byte <= 'Z') return static_cast<std::uint8_t>(byte - 'A' + 'a');
  return byte;
}

// Alt with a key that is neither a letter nor a digit 1-9: its word, 0 where
// the keyboard reports nothing.
std::uint16_t AltOtherKey(std::uint8_t key) {
  switch (key) {
    case '0':
      return KeyWord(0x81, 0);
    case '-':
      return KeyWord(0x82, 0);
    case '=':
      return KeyWord(0x83, 0);
    case '[':
      return KeyWord(0x1A, 0);
    case ']':
      return KeyWord(0x1B, 0);
    case ';':
      return KeyWord(0x27, 0);
    case '\'':
      return KeyWord(0x28, 0);
    case '`':
      return KeyWord(0x29, 0);
    case '\\':
      return KeyWord(0x2B, 0);
    case ',':
      return KeyWord(0x33, 0);
    case '.':
      return KeyWord(0x34, 0);
    case '/':
      return KeyWord(0x35, 0);
    case ' ':
      return KeyWord(0x39, ' ');  // Alt-Space still types its blank
    case 0x08:
    case 0x7F:
      return KeyWord(0x0E, 0);  // Alt-Backspace
    case 0x09:
      return KeyWord(0xA5, 0);  // Alt-Tab
    case 0x0D:
      return KeyWord(0x1C, 0);  // Alt-Enter
    case 0x1B:
      return KeyWord(0x01, 0);  // Alt-Esc
    default:
      return 0;
  }
}

}  // namespace

Modifiers ModifiersFromParameter(int parameter) {
  if (parameter < 2) return {};
  const int bits = parameter - 1;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

std::uint16_t ControlKey(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return KeyWord(0x03, 0x00);  // Ctrl-2 (Ctrl-@, Ctrl-Space)
    case 0x08:
      return KeyWord(0x0E, 0x08);  // Backspace
    case 0x09:
      return KeyWord(0x0F, 0x09);  // Tab
    case 0x0D:
      return KeyWord(0x1C, 0x0D);  // Enter
    case 0x0A:
      return KeyWord(0x24, 0x0A);  // Ctrl-J (Ctrl-Enter)
    case 0x1B:
      return KeyWord(0x01, 0x1B);  // Esc
    case 0x1C:
      return KeyWord(0x2B, 0x1C);  // Ctrl-backslash
    case 0x1D:
      return KeyWord(0x1B, 0x1D);  // Ctrl-]
    case 0x1E:
      return KeyWord(0x07, 0x1E);  // Ctrl-^ (Ctrl-6)
    case 0x1F:
      return KeyWord(0x0C, 0x1F);  // Ctrl-_ (Ctrl-minus)
    default:
      return KeyWord(kLetterScan[static_cast<std::size_t>(byte - 1)], byte);
  }
}

std::uint16_t AltKey(std::uint8_t byte) {
  const std::uint8_t key = UnshiftedKey(byte);
  if (key >= 'a' && key <= 'z') {
    return KeyWord(kLetterScan[static_cast<std::size_t>(key - 'a')], 0);
  }
  if (key >= '1' && key <= '9') return KeyWord(static_cast<std::uint8_t>(0x78 + key - '1'), 0);
  return AltOtherKey(key);
}

std::uint16_t NamedKey(Named key, Modifiers m) {
  const NamedScans& s = kNamedScans[static_cast<std::size_t>(key)];
  if (m.ctrl) return KeyWord(s.ctrl, 0);
  if (m.alt) return KeyWord(s.alt, 0);
  return KeyWord(s.plain, 0);
}

std::uint16_t FunctionKey(int number, Modifiers m) {
  if (number <= 10) {
    const int base = m.ctrl ? 0x5E : m.alt ? 0x68 : m.shift ? 0x54 : 0x3B;
    return KeyWord(static_cast<std::uint8_t>(base + number - 1), 0);
  }
  const int base = m.ctrl ? 0x89 : m.alt ? 0x8B : m.shift ? 0x87 : 0x85;
  return KeyWord(static_cast<std::uint8_t>(base + number - 11), 0);
}

}  // namespace morvalen::machine
