// The table of the terminal's key sequences.
#include "machine/terminal/key_sequences.h"

#include <algorithm>
#include <array>
#include <span>

namespace morvalen::machine {

namespace {

constexpr SequenceKey Cursor(Named key) {
  return {SequenceKey::Kind::kNamed, key, 0};
}
constexpr SequenceKey Function(int number) {
  // The named field is only a filler here: SequenceWord switches on the kind first and reads just
  // the number for a function key.
  return {SequenceKey::Kind::kFunction, Named::kUp, number};
}
// These two keys have kinds of their own because their words come from neither NamedKey nor
// FunctionKey; the other two fields are never read for them.
constexpr SequenceKey kShiftTab{SequenceKey::Kind::kShiftTab, Named::kUp, 0};
constexpr SequenceKey kKeypadEnter{SequenceKey::Kind::kKeypadEnter, Named::kUp, 0};

struct FinalRow {
  std::uint8_t final;
  SequenceKey key;
};

struct NumberRow {
  int number;
  SequenceKey key;
};

// Finals that CSI and SS3 share: the arrows, Home, End, and F1 to F4.
constexpr std::array<FinalRow, 10> kCursorFinals{{
    {'A', Cursor(Named::kUp)},
    {'B', Cursor(Named::kDown)},
    {'C', Cursor(Named::kRight)},
    {'D', Cursor(Named::kLeft)},
    {'H', Cursor(Named::kHome)},
    {'F', Cursor(Named::kEnd)},
    {'P', Function(1)},
    {'Q', Function(2)},
    {'R', Function(3)},
    {'S', Function(4)},
}};

// Finals of CSI alone.
constexpr std::array<FinalRow, 1> kCsiFinals{{
    {'Z', kShiftTab},
}};

// Finals of SS3 alone.
constexpr std::array<FinalRow, 1> kSs3Finals{{
    {'M', kKeypadEnter},
}};

// "ESC [ n ~": the editing keys (both numberings of Home and End) and the
// function keys, whose numbers skip 16 and 22.
constexpr std::array<NumberRow, 20> kTildeNumbers{{
    {1, Cursor(Named::kHome)}, {2, Cursor(Named::kIns)},  {3, Cursor(Named::kDel)},
    {4, Cursor(Named::kEnd)},  {5, Cursor(Named::kPgUp)}, {6, Cursor(Named::kPgDn)},
    {7, Cursor(Named::kHome)}, {8, Cursor(Named::kEnd)},  {11, Function(1)},
    {12, Function(2)},         {13, Function(3)},         {14, Function(4)},
    {15, Function(5)},         {17, Function(6)},         {18, Function(7)},
    {19, Function(8)},         {20, Function(9)},         {21, Function(10)},
    {23, Function(11)},        {24, Function(12)},
}};

std::optional<SequenceKey> FindFinal(std::span<const FinalRow> rows, std::uint8_t final) {
  const auto row = std::ranges::find(rows, final, &FinalRow::final);
  if (row == rows.end()) return std::nullopt;
  return row->key;
}

// Only Alt changes the word: 1C00h with it, 1C0Dh without. Shift and Ctrl are ignored.
std::uint16_t KeypadEnterWord(Modifiers m) {
  return m.alt ? AltKey(0x0D) : ControlKey(0x0D);
}

}  // namespace

// The shared finals are tried first, then those of CSI alone. No final stands in both tables, so
// the order decides nothing; 'M' is missing here, so "ESC [ M" gives no key.
std::optional<SequenceKey> CsiFinalKey(std::uint8_t final) {
  if (const auto key = FindFinal(kCursorFinals, final)) return key;
  return FindFinal(kCsiFinals, final);
}

std::optional<SequenceKey> Ss3FinalKey(std::uint8_t final) {
  if (const auto key = FindFinal(kCursorFinals, final)) return key;
  return FindFinal(kSs3Finals, final);
}

// Numbers without a row, such as 9, 16 or 25, give nothing. The decoder's Parameters() turns a
// missing number into 1, so "ESC [ ~" is found as Home.
std::optional<SequenceKey> TildeKey(int number) {
  const auto row = std::ranges::find(kTildeNumbers, number, &NumberRow::number);
  if (row == kTildeNumbers.end()) return std::nullopt;
  return row->key;
}

// For "ESC [ 1 ; 5 A" the decoder passes the Up key and the modifiers of parameter 5, which is
// Ctrl; NamedKey then returns 8D00h. Shift-Tab has one fixed word, whatever the modifiers.
std::uint16_t SequenceWord(SequenceKey key, Modifiers m) {
  switch (key.kind) {
    case SequenceKey::Kind::kNamed:
      return NamedKey(key.named, m);
    case SequenceKey::Kind::kFunction:
      return FunctionKey(key.function, m);
    case SequenceKey::Kind::kShiftTab:
      return KeyWord(0x0F, 0);
    case SequenceKey::Kind::kKeypadEnter:
      return KeypadEnterWord(m);
  }
  // Reached only if the kind holds a value outside the enumeration.
  return 0;
}

}  // namespace morvalen::machine
