// The print operations.
#include "console/print.h"

#include <array>
#include <span>

#include "console/console_output.h"
#include "core/runtime.h"
#include "core/text_space.h"

namespace morvalen {

namespace {

constexpr int kZoneWidth = 14;

enum class Separator { kNextZone, kAdjacent, kEndOfLine };

// The text of a printed number, built from its end in a fixed 12-byte
// buffer: the sign position, at most 10 digits and the trailing blank.
class NumberItem {
 public:
  explicit NumberItem(std::int32_t value) {
    // The magnitude in 32 bits unsigned, so -2147483648 needs no special case.
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Counted in a local and stored once: the digits are written by it.
    std::size_t first = buffer_.size();
    buffer_[--first] = ' ';
    do {
      buffer_[--first] = static_cast<std::uint8_t>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    buffer_[--first] = value < 0 ? '-' : ' ';
    first_ = first;
  }
  std::span<const std::uint8_t> bytes() const {
    return std::span<const std::uint8_t>(buffer_).subspan(first_);
  }

 private:
  std::array<std::uint8_t, 12> buffer_;
  std::size_t first_;  // the first byte of the text
};

void WriteSeparator(Runtime& rt, Separator separator) {
  switch (separator) {
    case Separator::kAdjacent:
      break;
    case Separator::kEndOfLine:
      ConsoleNewLine(rt);
      break;
    case Separator::kNextZone: {
      const int column = ConsoleColumn(rt);
      const int blanks = kZoneWidth - column % kZoneWidth;
      if (EnsureRoom(rt, blanks + kZoneWidth)) WriteBlanks(rt, blanks);
      break;
    }
  }
}

void PrintItem(Runtime& rt, std::span<const std::uint8_t> item, Separator separator) {
  // The result is not used: an item longer than the line is written from
  // column 1 of a new line and wraps.
  static_cast<void>(EnsureRoom(rt, static_cast<std::int32_t>(item.size())));
  ConsoleWriteText(rt, item);
  WriteSeparator(rt, separator);
}

void PrintNumber(Runtime& rt, std::int32_t value, Separator separator) {
  const NumberItem item(value);
  PrintItem(rt, item.bytes(), separator);
}

void PrintTextItem(Runtime& rt, TextArg& text, Separator separator) {
  const std::string_view bytes = text.bytes();
  static_cast<void>(EnsureRoom(rt, static_cast<std::int32_t>(bytes.size())));
  ConsoleWriteText(rt, bytes);
  ConsumeChecked(rt, text);
  WriteSeparator(rt, separator);
}

}  // namespace

void PrintIntegerNextZone(Runtime& rt, std::int16_t value) {
  PrintNumber(rt, value, Separator::kNextZone);
}
void PrintIntegerAdjacent(Runtime& rt, std::int16_t value) {
  PrintNumber(rt, value, Separator::kAdjacent);
}
void PrintIntegerEndOfLine(Runtime& rt, std::int16_t value) {
  PrintNumber(rt, value, Separator::kEndOfLine);
}

void PrintLongNextZone(Runtime& rt, std::int32_t value) {
  PrintNumber(rt, value, Separator::kNextZone);
}
void PrintLongAdjacent(Runtime& rt, std::int32_t value) {
  PrintNumber(rt, value, Separator::kAdjacent);
}
void PrintLongEndOfLine(Runtime& rt, std::int32_t value) {
  PrintNumber(rt, value, Separator::kEndOfLine);
}

void PrintTextNextZone(Runtime& rt, TextArg text) {
  PrintTextItem(rt, text, Separator::kNextZone);
}
void PrintTextAdjacent(Runtime& rt, TextArg text) {
  PrintTextItem(rt, text, Separator::kAdjacent);
}
void PrintTextEndOfLine(Runtime& rt, TextArg text) {
  PrintTextItem(rt, text, Separator::kEndOfLine);
}

}  // namespace morvalen
