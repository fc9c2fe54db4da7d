// The terminal key decoder.
#include "machine/terminal/key_decoder.h"

#include <array>
#include <string_view>

#include "machine/terminal/cp437.h"

namespace morvalen::machine {

namespace {

constexpr std::uint16_t Word(std::uint8_t scan, std::uint8_t character) {
  return static_cast<std::uint16_t>((scan << 8) | character);
}

// Scan codes of the letter keys A to Z.
constexpr std::array<std::uint8_t, 26> kLetterScan{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

std::uint16_t ControlKey(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return Word(0x03, 0x00);  // Ctrl-2 (Ctrl-@, Ctrl-Space)
    case 0x08:
      return Word(0x0E, 0x08);  // Backspace
    case 0x09:
      return Word(0x0F, 0x09);  // Tab
    case 0x0D:
      return Word(0x1C, 0x0D);  // Enter
    case 0x0A:
      return Word(0x24, 0x0A);  // Ctrl-J (Ctrl-Enter)
    case 0x1B:
      return Word(0x01, 0x1B);  // Esc
    case 0x1C:
      return Word(0x2B, 0x1C);  // Ctrl-backslash
    case 0x1D:
      return Word(0x1B, 0x1D);  // Ctrl-]
    case 0x1E:
      return Word(0x07, 0x1E);  // Ctrl-^ (Ctrl-6)
    case 0x1F:
      return Word(0x0C, 0x1F);  // Ctrl-_ (Ctrl-minus)
    default:
      return Word(kLetterScan[static_cast<std::size_t>(byte - 1)], byte);
  }
}

struct Modifiers {
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
};

Modifiers FromParameter(int parameter) {
  if (parameter < 2) return {};
  const int bits = parameter - 1;
  return {(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
}

// The cursor block and its neighbours.
enum class Named { kUp, kDown, kRight, kLeft, kHome, kEnd, kIns, kDel, kPgUp, kPgDn };

std::uint16_t NamedKey(Named key, Modifiers m) {
  struct Scans {
    std::uint8_t plain, ctrl, alt;
  };
  Scans s{};
  switch (key) {
    case Named::kUp:
      s = {0x48, 0x8D, 0x98};
      break;
    case Named::kDown:
      s = {0x50, 0x91, 0xA0};
      break;
    case Named::kRight:
      s = {0x4D, 0x74, 0x9D};
      break;
    case Named::kLeft:
      s = {0x4B, 0x73, 0x9B};
      break;
    case Named::kHome:
      s = {0x47, 0x77, 0x97};
      break;
    case Named::kEnd:
      s = {0x4F, 0x75, 0x9F};
      break;
    case Named::kIns:
      s = {0x52, 0x92, 0xA2};
      break;
    case Named::kDel:
      s = {0x53, 0x93, 0xA3};
      break;
    case Named::kPgUp:
      s = {0x49, 0x84, 0x99};
      break;
    case Named::kPgDn:
      s = {0x51, 0x76, 0xA1};
      break;
  }
  if (m.ctrl) return Word(s.ctrl, 0);
  if (m.alt) return Word(s.alt, 0);
  return Word(s.plain, 0);
}

// F1 to F12 (number 1..12) with their Shift, Ctrl and Alt forms.
std::uint16_t FunctionKey(int number, Modifiers m) {
  if (number <= 10) {
    const int base = m.ctrl ? 0x5E : m.alt ? 0x68 : m.shift ? 0x54 : 0x3B;
    return Word(static_cast<std::uint8_t>(base + number - 1), 0);
  }
  const int base = m.ctrl ? 0x89 : m.alt ? 0x8B : m.shift ? 0x87 : 0x85;
  return Word(static_cast<std::uint8_t>(base + number - 11), 0);
}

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

// Alt with the key of `byte`, as the enhanced keyboard reports it; 0 where it
// reports nothing (Ctrl and Alt with a letter).
std::uint16_t AltKey(std::uint8_t byte) {
  const std::uint8_t key = UnshiftedKey(byte);
  if (key >= 'a' && key <= 'z') return Word(kLetterScan[static_cast<std::size_t>(key - 'a')], 0);
  if (key >= '1' && key <= '9') return Word(static_cast<std::uint8_t>(0x78 + key - '1'), 0);
  switch (key) {
    case '0':
      return Word(0x81, 0);
    case '-':
      return Word(0x82, 0);
    case '=':
      return Word(0x83, 0);
    case '[':
      return Word(0x1A, 0);
    case ']':
      return Word(0x1B, 0);
    case ';':
      return Word(0x27, 0);
    case '\'':
      return Word(0x28, 0);
    case '`':
      return Word(0x29, 0);
    case '\\':
      return Word(0x2B, 0);
    case ',':
      return Word(0x33, 0);
    case '.':
      return Word(0x34, 0);
    case '/':
      return Word(0x35, 0);
    case ' ':
      return Word(0x39, ' ');  // Alt-Space still types its blank
    case 0x08:
    case 0x7F:
      return Word(0x0E, 0);  // Alt-Backspace
    case 0x09:
      return Word(0xA5, 0);  // Alt-Tab
    case 0x0D:
      return Word(0x1C, 0);  // Alt-Enter
    case 0x1B:
      return Word(0x01, 0);  // Alt-Esc
    default:
      return 0;
  }
}

// The numbers of a CSI parameter string "a;b": missing ones are 1.
std::array<int, 2> Parameters(const std::string& params) {
  std::array<int, 2> values{1, 1};
  std::size_t index = 0;
  int value = -1;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 9999) value = 9999;
    } else if (c == ';') {
      if (index < values.size() && value >= 0) values[index] = value;
      ++index;
      value = -1;
    }
  }
  if (index < values.size() && value >= 0) values[index] = value;
  return values;
}

// The function key numbered by a "CSI n ~" sequence; 0 when none.
int TildeFunctionKey(int n) {
  if (n >= 11 && n <= 15) return n - 10;  // F1-F5
  if (n >= 17 && n <= 21) return n - 11;  // F6-F10
  if (n == 23 || n == 24) return n - 12;  // F11, F12
  return 0;
}

constexpr std::size_t kMaxParams = 16;

}  // namespace

void KeyDecoder::Reset() {
  state_ = State::kGround;
  alt_ = false;
  params_.clear();
  utf8Left_ = 0;
}

void KeyDecoder::Feed(std::uint8_t byte, std::vector<std::uint16_t>& keys) {
  switch (state_) {
    case State::kGround:
      Ground(byte, keys);
      return;
    case State::kEscape:
      Escape(byte, keys);
      return;
    case State::kCsi:
      Csi(byte, keys);
      return;
    case State::kSs3:
      Ss3(byte, keys);
      return;
    case State::kUtf8:
      Utf8(byte, keys);
      return;
  }
}

void KeyDecoder::Restart(std::uint8_t byte, std::vector<std::uint16_t>& keys) {
  state_ = State::kGround;
  alt_ = false;
  Ground(byte, keys);
}

void KeyDecoder::Escape(std::uint8_t byte, std::vector<std::uint16_t>& keys) {
  if (byte == '[') {
    state_ = State::kCsi;
    params_.clear();
    return;
  }
  if (byte == 'O') {
    state_ = State::kSs3;
    return;
  }
  if (alt_) {
    // ESC ESC and no sequence after them: Alt-Esc, and the byte afresh.
    keys.push_back(AltKey(0x1B));
    Restart(byte, keys);
    return;
  }
  if (byte == 0x1B) {
    alt_ = true;  // ESC ESC: Alt with the key the second ESC begins
    return;
  }
  state_ = State::kGround;
  if (byte >= 0x80) {
    // Alt with a typed character: no key of the keyboard. The character is
    // read to its end and dropped.
    alt_ = true;
    Ground(byte, keys);
    alt_ = state_ == State::kUtf8;
    return;
  }
  if (const std::uint16_t alt = AltKey(byte); alt != 0) keys.push_back(alt);
}

void KeyDecoder::Csi(std::uint8_t byte, std::vector<std::uint16_t>& keys) {
  if (byte >= 0x40 && byte <= 0x7E && !(byte == '[' && params_.empty())) {
    state_ = State::kGround;
    FinishCsi(byte, keys);
    alt_ = false;
  } else if (byte >= 0x20 && byte <= 0x3F) {
    if (params_.size() < kMaxParams) params_.push_back(static_cast<char>(byte));
  } else if (byte == '[') {
    params_.push_back('[');  // the Linux console's "ESC [ [ A" for F1
  } else {
    Restart(byte, keys);  // not a sequence after all: dropped
  }
}

void KeyDecoder::Ss3(std::uint8_t byte, std::vector<std::uint16_t>& keys) {
  if (byte < 0x40 || byte > 0x7E) {
    Restart(byte, keys);
    return;
  }
  state_ = State::kGround;
  FinishSs3(byte, keys);
  alt_ = false;
}

void KeyDecoder::Utf8(std::uint8_t byte, std::vector<std::uint16_t>& keys) {
  if ((byte & 0xC0) != 0x80) {
    Restart(byte, keys);  // a broken character is dropped
    return;
  }
  utf8Value_ = (utf8Value_ << 6) | (byte & 0x3Fu);
  if (--utf8Left_ != 0) return;
  state_ = State::kGround;
  const bool withAlt = alt_;
  alt_ = false;
  if (withAlt || utf8Value_ < utf8Minimum_) return;
  if (const auto cp = Cp437FromUnicode(utf8Value_); cp) keys.push_back(*cp);
}

void KeyDecoder::Ground(std::uint8_t byte, std::vector<std::uint16_t>& keys) {
  if (byte == 0x1B) {
    state_ = State::kEscape;
  } else if (byte == 0x7F) {
    keys.push_back(Word(0x0E, 0x08));
  } else if (byte < 0x20) {
    keys.push_back(ControlKey(byte));
  } else if (byte < 0x80) {
    keys.push_back(byte);
  } else if (byte >= 0xC2 && byte <= 0xDF) {
    state_ = State::kUtf8;
    utf8Value_ = byte & 0x1Fu;
    utf8Left_ = 1;
    utf8Minimum_ = 0x80;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    state_ = State::kUtf8;
    utf8Value_ = byte & 0x0Fu;
    utf8Left_ = 2;
    utf8Minimum_ = 0x800;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    state_ = State::kUtf8;
    utf8Value_ = byte & 0x07u;
    utf8Left_ = 3;
    utf8Minimum_ = 0x10000;
  }
  // Other bytes (stray continuation bytes, C0h, C1h, F5h up) are no key.
}

void KeyDecoder::FinishCsi(std::uint8_t final, std::vector<std::uint16_t>& keys) {
  if (!params_.empty() && params_[0] == '[') {
    // Linux console: ESC [ [ A .. E are F1 to F5.
    if (final >= 'A' && final <= 'E') {
      keys.push_back(FunctionKey(final - 'A' + 1, {false, alt_, false}));
    }
    return;
  }
  const auto [first, second] = Parameters(params_);
  Modifiers m = FromParameter(second);
  m.alt = m.alt || alt_;
  switch (final) {
    case 'A':
      keys.push_back(NamedKey(Named::kUp, m));
      return;
    case 'B':
      keys.push_back(NamedKey(Named::kDown, m));
      return;
    case 'C':
      keys.push_back(NamedKey(Named::kRight, m));
      return;
    case 'D':
      keys.push_back(NamedKey(Named::kLeft, m));
      return;
    case 'H':
      keys.push_back(NamedKey(Named::kHome, m));
      return;
    case 'F':
      keys.push_back(NamedKey(Named::kEnd, m));
      return;
    case 'Z':
      keys.push_back(Word(0x0F, 0));
      return;  // Shift-Tab
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      // F1-F4 with a modifier come as "1;m"; anything else ending in R is a
      // cursor position report, which is no key.
      if (first == 1 && second <= 16) keys.push_back(FunctionKey(final - 'P' + 1, m));
      return;
    case '~': {
      const Modifiers tm = m;
      switch (first) {
        case 1:
        case 7:
          keys.push_back(NamedKey(Named::kHome, tm));
          return;
        case 2:
          keys.push_back(NamedKey(Named::kIns, tm));
          return;
        case 3:
          keys.push_back(NamedKey(Named::kDel, tm));
          return;
        case 4:
        case 8:
          keys.push_back(NamedKey(Named::kEnd, tm));
          return;
        case 5:
          keys.push_back(NamedKey(Named::kPgUp, tm));
          return;
        case 6:
          keys.push_back(NamedKey(Named::kPgDn, tm));
          return;
        default:
          if (const int f = TildeFunctionKey(first); f != 0) keys.push_back(FunctionKey(f, tm));
          return;
      }
    }
    default:
      return;  // a sequence of no key (a report, a mouse event): nothing
  }
}

void KeyDecoder::FinishSs3(std::uint8_t final, std::vector<std::uint16_t>& keys) {
  const Modifiers m{false, alt_, false};
  switch (final) {
    case 'A':
      keys.push_back(NamedKey(Named::kUp, m));
      return;
    case 'B':
      keys.push_back(NamedKey(Named::kDown, m));
      return;
    case 'C':
      keys.push_back(NamedKey(Named::kRight, m));
      return;
    case 'D':
      keys.push_back(NamedKey(Named::kLeft, m));
      return;
    case 'H':
      keys.push_back(NamedKey(Named::kHome, m));
      return;
    case 'F':
      keys.push_back(NamedKey(Named::kEnd, m));
      return;
    case 'M':
      keys.push_back(alt_ ? AltKey(0x0D) : ControlKey(0x0D));
      return;  // keypad Enter
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      keys.push_back(FunctionKey(final - 'P' + 1, m));
      return;
    default:
      return;
  }
}

void KeyDecoder::Pause(std::vector<std::uint16_t>& keys) {
  switch (state_) {
    case State::kEscape:
      keys.push_back(alt_ ? AltKey(0x1B) : ControlKey(0x1B));
      break;
    case State::kSs3:
      keys.push_back(AltKey('O'));
      break;
    case State::kCsi:
      if (params_.empty()) keys.push_back(AltKey('['));
      break;
    default:
      break;
  }
  Reset();
}

}  // namespace morvalen::machine
