// The terminal key decoder: the states that read a key's bytes. Which key
// a finished sequence stands for is in the table of key_sequences.cpp.
#include "machine/terminal/key_decoder.h"

#include <array>
#include <cstddef>

#include "machine/terminal/cp437.h"
#include "machine/terminal/key_sequences.h"
#include "machine/terminal/key_words.h"

namespace morvalen::machine {

namespace {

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
    keys.push_back(KeyWord(0x0E, 0x08));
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
  Modifiers m = ModifiersFromParameter(second);
  m.alt = m.alt || alt_;
  if (final == '~') {
    if (const auto key = TildeKey(first)) keys.push_back(SequenceWord(*key, m));
    return;
  }
  const auto key = CsiFinalKey(final);
  if (!key) return;  // a sequence of no key (a report, a mouse event): nothing
  // F1-F4 with a modifier come as "1;m"; anything else ending in R is a
  // cursor position report, which is no key.
  if (key->kind == SequenceKey::Kind::kFunction && !(first == 1 && second <= 16)) return;
  keys.push_back(SequenceWord(*key, m));
}

void KeyDecoder::FinishSs3(std::uint8_t final, std::vector<std::uint16_t>& keys) {
  const Modifiers m{false, alt_, false};
  if (const auto key = Ss3FinalKey(final)) keys.push_back(SequenceWord(*key, m));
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
