// TextValue: a byte string of 0 to 32767 bytes, no terminator, no character
// set. Three kinds of text reach an operation:
//
//   Text          a result of a text operation. It belongs to whoever holds
//                 it; passed into an operation it is consumed (released as
//                 soon as that operation has used it). Its bytes are counted
//                 against the near data area for as long as it lives.
//   TextVariable  a program variable: it holds one text at a time and is only
//                 read by the operations that receive it.
//   constants     plain std::string_view, only read.
//
// TextArg is how an operation receives any of the three. Every empty result
// is the one shared empty text: a default Text, which takes no space.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/near_data.h"
#include "core/text_bytes.h"

namespace morvalen {

inline constexpr std::int32_t kMaxTextLength = 32767;

// What one stored text costs in the near data area besides its bytes: its
// descriptor (length and owner back-pointer).
inline constexpr std::uint32_t kTextOverhead = 4;

inline std::uint32_t TextCost(std::size_t length) {
  return length == 0 ? 0 : static_cast<std::uint32_t>(length) + kTextOverhead;
}

class Text {
 public:
  // The shared empty text. (Written out, so that `Text{}` sets the few
  // fields it has instead of clearing the whole object first.)
  Text() noexcept {}

  // Copies bytes, at least one, whose cost has already been taken from
  // `space`. Use NewText (text_space.h), which takes the cost, raises error
  // 14 and makes no bytes the empty text.
  Text(NearData& space, std::string_view bytes)
      : space_(&space), bytes_(bytes, space.spareTextMemory()) {}

  // Makes this empty text hold `bytes`, at least one, whose cost has already
  // been taken from `space`, where it is kept. Use NewTextInto (text_space.h).
  void Store(NearData& space, std::string_view bytes) {
    bytes_.Append(bytes, space.spareTextMemory());
    space_ = &space;
  }

  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  Text(Text&& other) noexcept
      : space_(std::exchange(other.space_, nullptr)), bytes_(std::move(other.bytes_)) {}
  Text& operator=(Text&& other) noexcept {
    if (this != &other) {
      Release();
      space_ = std::exchange(other.space_, nullptr);
      bytes_ = std::move(other.bytes_);
    }
    return *this;
  }
  ~Text() { Release(); }

  // This empty text takes the bytes of `other` and leaves it empty: a move
  // without the release of what this text held, since it holds nothing.
  void TakeFrom(Text& other) {
    space_ = std::exchange(other.space_, nullptr);
    bytes_.TakeFrom(other.bytes_);
  }

  std::string_view bytes() const { return bytes_.view(); }
  std::int16_t length() const { return static_cast<std::int16_t>(bytes_.size()); }
  bool empty() const { return bytes_.empty(); }

  // Appends bytes to a stored (non-empty) text, taking their cost from its
  // area. False, and nothing changed, when they do not fit. (Every caller
  // appends to a text it has seen hold bytes, so its area is not asked for.)
  bool Append(std::string_view more) {
    if (!space_->Take(static_cast<std::uint32_t>(more.size()))) return false;
    bytes_.Append(more, space_->spareTextMemory());
    return true;
  }

  // How dropping the first bytes of a stored text went (DropFront).
  enum class Dropped : std::uint8_t { kDone, kNoRoom, kSpaceCorrupt };

  // Leaves a stored text without its first `count` bytes, fewer than it
  // holds, where it lies. The space is taken and given back as a new text of
  // the rest and this text's release would: the rest's cost is taken first
  // (kNoRoom, and nothing changed, when it does not fit), then this text's
  // own cost is given back (kSpaceCorrupt when the area's bookkeeping does
  // not agree; the text then holds the rest).
  Dropped DropFront(std::size_t count) {
    const auto length = static_cast<std::uint32_t>(bytes_.size());
    if (!space_->Take(length - static_cast<std::uint32_t>(count) + kTextOverhead)) {
      return Dropped::kNoRoom;
    }
    bytes_.DropFront(count);
    return space_->Give(length + kTextOverhead) ? Dropped::kDone : Dropped::kSpaceCorrupt;
  }

  // Gives the text's space back and leaves it the empty text. Returns false
  // when the area's bookkeeping does not agree (see text_space.h).
  bool Release() {
    // A text without an area holds nothing: the empty text, or one moved from.
    // One with an area holds at least one byte, so its cost is its length + 4.
    if (space_ == nullptr) return true;
    const bool consistent = space_->Give(static_cast<std::uint32_t>(bytes_.size()) + kTextOverhead);
    bytes_.Clear(space_->spareTextMemory());
    space_ = nullptr;
    return consistent;
  }

 private:
  NearData* space_ = nullptr;  // none: the empty text; else at least one byte
  TextBytes bytes_;
};

class TextVariable {
 public:
  std::string_view bytes() const { return text_.bytes(); }
  std::int16_t length() const { return text_.length(); }
  bool empty() const { return text_.empty(); }

  // Only AssignText and ReleaseText change a variable.
  Text& storage() { return text_; }

 private:
  Text text_;
};

// A TextArg is only ever an operation's parameter. A temporary stays where
// the caller holds it (its full expression, or the local moved from, outlives
// the call) until the operation takes it over or consumes it: nothing of the
// text is moved to pass it.
class TextArg {
 public:
  TextArg(Text&& temporary) : temporary_(&temporary), view_(temporary.bytes()) {}
  TextArg(const TextVariable& variable) : view_(variable.bytes()) {}
  TextArg(std::string_view constant) : view_(constant) {}
  TextArg(const char* constant) : view_(constant) {}

  TextArg(const TextArg&) = delete;
  TextArg& operator=(const TextArg&) = delete;

  std::string_view bytes() const { return view_; }
  std::int16_t length() const { return static_cast<std::int16_t>(view_.size()); }
  bool temporary() const { return temporary_ != nullptr; }

  // Takes the temporary over without a copy (AssignText). Only for a
  // temporary argument.
  Text TakeOver() {
    view_ = {};
    Text taken = std::move(*temporary_);
    temporary_ = nullptr;
    return taken;
  }
  // The same, moved straight into `target`, which must be empty.
  void TakeOverInto(Text& target) {
    view_ = {};
    target.TakeFrom(*temporary_);
    temporary_ = nullptr;
  }
  // Releases a temporary argument now ("the text is released as soon as the
  // operation has used it"); nothing for a variable or constant.
  bool Consume() {
    view_ = {};
    return temporary_ == nullptr || temporary_->Release();
  }

 private:
  Text* temporary_ = nullptr;
  std::string_view view_;
};

}  // namespace morvalen
