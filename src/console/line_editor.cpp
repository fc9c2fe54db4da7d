// The LineEditor.
#include "console/line_editor.h"

#include <algorithm>

#include "console/console_output.h"
#include "console/console_state.h"
#include "console/editor_keys.h"
#include "console/key_line.h"
#include "core/error_numbers.h"
#include "core/exit_codes.h"
#include "core/messages.h"
#include "core/raise_error.h"
#include "core/runtime.h"

namespace morvalen {

namespace {

constexpr std::uint8_t kTabWidth = 8;

bool IsWordCharacter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// inputMode and editEcho hold while the editor runs, and are reset however
// it is left (an error raised beneath it abandons the input).
class EditorFlags {
 public:
  explicit EditorFlags(ConsoleState& c) : console_(c) {
    console_.inputMode = true;
    console_.editEcho = true;
  }
  ~EditorFlags() {
    console_.inputMode = false;
    console_.editEcho = false;
  }
  EditorFlags(const EditorFlags&) = delete;
  EditorFlags& operator=(const EditorFlags&) = delete;

 private:
  ConsoleState& console_;
};

}  // namespace

LineEditor::LineEditor(Runtime& rt) : rt_(rt) {}

bool LineEditor::BothRedirected() const {
  return rt_.console.StdinRedirected && rt_.console.StdoutRedirected;
}

void LineEditor::ReadLine() {
  buffer_.fill(0);
  lineLength_ = 0;
  lineCursor_ = 0;
  insertMode_ = false;
  pendingCount_ = 0;
  const EditorFlags flags(rt_.console);
  EdgeStep();
  for (;;) {
    if (!rt_.console.StdinRedirected && !rt_.machine.keyboard().Peek()) PlacePending();
    ShowCursor();
    const Key key = NextKey();
    HideCursor();
    if (key.endOfInput) {
      PlacePending();
      EndOfInput();
    }
    if (Act(key.keyWord)) break;
  }
  HideCursor();
}

LineEditor::Key LineEditor::NextKey() {
  // What has been drawn reaches the display before a key is awaited.
  rt_.machine.video().Flush();
  if (!rt_.console.StdinRedirected) return Key{false, rt_.machine.keyboard().Take()};
  std::array<std::uint8_t, 1> byte{};
  const auto read = rt_.dos().Read(0, byte);
  if (!read || read.value == 0) return Key{true, 0};
  // A NUL byte is entered as the character FEh.
  return Key{false, byte[0] == 0 ? std::uint16_t{0xFE} : std::uint16_t{byte[0]}};
}

void LineEditor::ShowCursor() {
  if (BothRedirected()) return;
  const ConsoleState& c = rt_.console;
  SetCursor(rt_, c.cursorRow, c.cursorColumn,
            insertMode_ ? machine::kCursorInsert : machine::kCursorNormal);
}

void LineEditor::HideCursor() {
  if (BothRedirected()) return;
  SetCursorShape(rt_, machine::kCursorHidden);
}

bool LineEditor::Act(std::uint16_t keyWord) {
  const EditorKey key = ClassifyKey(keyWord);
  if (key.action == EditorAction::kCharacter) {
    AddPending(key.character);
    return false;
  }
  PlacePending();
  if (EndsInsertMode(key.action)) insertMode_ = false;
  switch (key.action) {
    // clang-format off
    case EditorAction::kEnter:      Accept(); return true;
    case EditorAction::kBackspace:  Backspace(); break;
    case EditorAction::kDelete:     DeleteUnderCursor(); break;
    case EditorAction::kTab:        Tab(); break;
    case EditorAction::kEraseLine:  EraseLine(); break;
    case EditorAction::kEraseToEnd: EraseToEnd(); break;
    case EditorAction::kHome:       MoveCursorTo(0); break;
    case EditorAction::kEnd:        MoveCursorTo(lineLength_); break;
    case EditorAction::kRight:      CursorRight(); break;
    case EditorAction::kLeft:       CursorLeft(); break;
    case EditorAction::kWordRight:  WordRight(); break;
    case EditorAction::kWordLeft:   WordLeft(); break;
    case EditorAction::kInsert:     insertMode_ = !insertMode_; break;
    case EditorAction::kKeyLine:    ToggleKeyLine(rt_); break;
    case EditorAction::kBreak:      Break(keyWord);  // ends the run, never returns
    case EditorAction::kBeep:       Beep(rt_); break;
    // clang-format on
    case EditorAction::kCharacter:
    case EditorAction::kNothing:
    case EditorAction::kFunctionKey:
    case EditorAction::kIgnore:
      break;
  }
  return false;
}

// Backspace: the character before the cursor goes; at the start of the line,
// the character under the cursor.
void LineEditor::Backspace() {
  const std::uint16_t oldCursor = lineCursor_;
  const std::uint16_t oldLength = lineLength_;
  if (lineCursor_ > 0) {
    --lineCursor_;
    DeleteAt(lineCursor_);
    Redraw(lineCursor_, oldCursor, oldLength);
  } else if (lineLength_ > 0) {
    DeleteAt(0);
    Redraw(0, 0, oldLength);
  }
}

void LineEditor::DeleteUnderCursor() {
  if (lineCursor_ == lineLength_) return;
  const std::uint16_t oldLength = lineLength_;
  DeleteAt(lineCursor_);
  Redraw(lineCursor_, lineCursor_, oldLength);
}

// Blanks up to the next tab stop.
void LineEditor::Tab() {
  const std::array<std::uint8_t, kTabWidth> blanks{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  Place(std::span(blanks).first(kTabWidth - lineCursor_ % kTabWidth));
}

void LineEditor::EraseLine() {
  const std::uint16_t oldCursor = lineCursor_;
  const std::uint16_t oldLength = lineLength_;
  lineLength_ = 0;
  lineCursor_ = 0;
  buffer_[0] = 0;
  Redraw(0, oldCursor, oldLength);
}

void LineEditor::EraseToEnd() {
  const std::uint16_t oldLength = lineLength_;
  lineLength_ = lineCursor_;
  buffer_[lineLength_] = 0;
  Redraw(lineCursor_, lineCursor_, oldLength);
}

// Right at the end of the line enters a blank.
void LineEditor::CursorRight() {
  if (lineCursor_ == lineLength_) {
    AddPending(' ');
    return;
  }
  ConsoleWriteChar(rt_, buffer_[lineCursor_]);
  ++lineCursor_;
  EdgeStep();
}

void LineEditor::CursorLeft() {
  if (lineCursor_ == 0) return;
  MoveBack();
  --lineCursor_;
}

// To the start of the next word: past the rest of this one, then past what
// lies between.
void LineEditor::WordRight() {
  std::uint16_t i = lineCursor_;
  while (i < lineLength_ && IsWordCharacter(buffer_[i])) ++i;
  while (i < lineLength_ && !IsWordCharacter(buffer_[i])) ++i;
  MoveCursorTo(i);
}

// To the start of this word, or of the one before when the cursor is at a
// word's start already.
void LineEditor::WordLeft() {
  std::uint16_t i = lineCursor_;
  while (i > 0 && !IsWordCharacter(buffer_[i - 1])) --i;
  while (i > 0 && IsWordCharacter(buffer_[i - 1])) --i;
  MoveCursorTo(i);
}

void LineEditor::AddPending(std::uint8_t character) {
  if (pendingCount_ == pendingKeys_.size()) PlacePending();
  pendingKeys_[pendingCount_++] = character;
}

void LineEditor::PlacePending() {
  if (pendingCount_ == 0) return;
  const std::uint8_t count = pendingCount_;
  pendingCount_ = 0;
  Place(std::span(pendingKeys_).first(count));
}

void LineEditor::Place(std::span<const std::uint8_t> characters) {
  const auto n = static_cast<std::uint16_t>(characters.size());
  const std::uint16_t oldCursor = lineCursor_;
  const std::uint16_t oldLength = lineLength_;
  if (insertMode_) {
    if (lineLength_ + n > kMaxLineLength) {
      Beep(rt_);
      return;
    }
    std::copy_backward(buffer_.begin() + lineCursor_, buffer_.begin() + lineLength_,
                       buffer_.begin() + lineLength_ + n);
    lineLength_ = static_cast<std::uint16_t>(lineLength_ + n);
  } else {
    const auto newLength = std::max<std::uint16_t>(lineLength_, lineCursor_ + n);
    if (newLength > kMaxLineLength) {
      Beep(rt_);
      return;
    }
    lineLength_ = newLength;
  }
  std::copy(characters.begin(), characters.end(), buffer_.begin() + lineCursor_);
  buffer_[lineLength_] = 0;
  lineCursor_ = static_cast<std::uint16_t>(lineCursor_ + n);
  Redraw(oldCursor, oldCursor, oldLength);
}

void LineEditor::DeleteAt(std::uint16_t index) {
  std::copy(buffer_.begin() + index + 1, buffer_.begin() + lineLength_ + 1,
            buffer_.begin() + index);
  --lineLength_;
}

void LineEditor::MoveCursorTo(std::uint16_t index) {
  const std::uint16_t oldCursor = lineCursor_;
  lineCursor_ = index;
  Redraw(oldCursor, oldCursor, lineLength_);
}

void LineEditor::Redraw(std::uint16_t firstChanged, std::uint16_t oldCursor,
                        std::uint16_t oldLength) {
  for (int i = firstChanged; i < oldCursor; ++i) MoveBack();
  for (std::uint16_t i = firstChanged; i < lineLength_; ++i) ConsoleWriteChar(rt_, buffer_[i]);
  if (oldLength > lineLength_) {
    const int shorter = oldLength - lineLength_;
    for (int i = 0; i < shorter; ++i) ConsoleWriteChar(rt_, ' ');
    for (int i = 0; i < shorter; ++i) MoveBack();
  }
  for (int i = lineCursor_; i < lineLength_; ++i) MoveBack();
  if (lineCursor_ == lineLength_) EdgeStep();
}

void LineEditor::MoveBack() {
  if (BothRedirected()) return;
  ConsoleState& c = rt_.console;
  if (c.cursorColumn > 1) {
    --c.cursorColumn;
  } else if (c.cursorRow > 1) {
    --c.cursorRow;
    c.cursorColumn = c.screenWidth;
  }
  rt_.machine.video().SetCursorPosition(
      {static_cast<std::uint8_t>(c.cursorRow - 1), static_cast<std::uint8_t>(c.cursorColumn - 1)});
}

void LineEditor::EdgeStep() {
  const ConsoleState& c = rt_.console;
  if (c.cursorColumn <= c.screenWidth) return;
  ConsoleWriteChar(rt_, lineCursor_ < lineLength_ ? buffer_[lineCursor_] : std::uint8_t{' '});
  MoveBack();
}

void LineEditor::Accept() {
  ConsoleState& c = rt_.console;
  c.editEcho = false;
  const std::uint8_t row = c.cursorRow;
  const std::uint8_t column = c.cursorColumn;
  if (c.StdoutRedirected) {
    // The redraw to the end writes the line to standard output.
    MoveCursorTo(0);
    MoveCursorTo(lineLength_);
  } else {
    MoveCursorTo(lineLength_);
  }
  c.cursorRow = row;
  c.cursorColumn = column;
  c.inputMode = false;
}

void LineEditor::Break(std::uint16_t keyWord) {
  ConsoleState& c = rt_.console;
  // Ctrl-C from the console keyboard is the user's interrupt; a 03h byte
  // read from redirected input, and a Ctrl-Break (0000h: the console went
  // away, or has no keys at all), are breaks only.
  if (!c.StdinRedirected && (keyWord & 0xFF) == 0x03) rt_.machine.NoteConsoleBreak();
  c.inputMode = false;
  c.editEcho = false;
  MoveCursorTo(lineLength_);
  rt_.dos().FlushAndInput(0x00);
  rt_.errors.currentErrorCode = message::kBreak;
  // "*Break*" follows the typed text directly, through DOS 06h.
  rt_.machine.video().Flush();
  WriteMessage(rt_, message::kBreak);
  EndRun(rt_, kExitAbnormal);
}

void LineEditor::EndOfInput() {
  ConsoleState& c = rt_.console;
  c.inputMode = false;
  c.editEcho = false;
  MoveCursorTo(lineLength_);
  RaiseError(rt_, error::kInputPastEnd);
}

}  // namespace morvalen
