// The LineEditor: reads one typed line of at most 255 characters, echoing
// and editing it at the output position. Keys come from the BIOS keyboard
// when standard input is the console, else one byte at a time from standard
// input. Returns only when Enter accepts the line; a break ends the run, and
// the end of a redirected standard input raises error 62.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace morvalen {

struct Runtime;

inline constexpr std::uint16_t kMaxLineLength = 255;

class LineEditor {
 public:
  explicit LineEditor(Runtime& rt);
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Reads one line.
  void ReadLine();

  // The accepted line followed by its NUL byte.
  std::span<const std::uint8_t> line() const { return {buffer_.data(), lineLength_ + 1u}; }
  std::uint16_t lineLength() const { return lineLength_; }
  bool insertMode() const { return insertMode_; }

 private:
  // One key: a key word, or the end of a redirected standard input.
  struct Key {
    bool endOfInput = false;
    std::uint16_t keyWord = 0;
  };

  Key NextKey();
  bool Act(std::uint16_t keyWord);  // true once the line is accepted
  // The edits of the keys.
  void Backspace();
  void DeleteUnderCursor();
  void Tab();
  void EraseLine();
  void EraseToEnd();
  void CursorRight();
  void CursorLeft();
  void WordRight();
  void WordLeft();
  void AddPending(std::uint8_t character);
  void PlacePending();
  void Place(std::span<const std::uint8_t> characters);
  void DeleteAt(std::uint16_t index);
  void MoveCursorTo(std::uint16_t index);
  void Redraw(std::uint16_t firstChanged, std::uint16_t oldCursor, std::uint16_t oldLength);
  void MoveBack();
  void EdgeStep();
  void Accept();
  [[noreturn]] void Break(std::uint16_t keyWord);
  [[noreturn]] void EndOfInput();
  void ShowCursor();
  void HideCursor();
  bool BothRedirected() const;

  Runtime& rt_;
  std::array<std::uint8_t, kMaxLineLength + 1> buffer_{};
  std::uint16_t lineLength_ = 0;
  std::uint16_t lineCursor_ = 0;
  bool insertMode_ = false;
  std::array<std::uint8_t, 16> pendingKeys_{};
  std::uint8_t pendingCount_ = 0;
};

}  // namespace morvalen
