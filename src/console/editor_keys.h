// What a key word means to the line editor. A key word holds the character
// in its low byte and the BIOS scan code in its high byte; 0000h is
// Ctrl-Break. Typed control characters stand for the editing keys as well
// (Ctrl-K Home, Ctrl-N End, Ctrl-E Ctrl-End, ...).
#pragma once

#include <cstdint>

namespace morvalen {

enum class EditorAction : std::uint8_t {
  kCharacter,  // placed into the line
  kEnter,      // accept the line
  kBackspace,
  kDelete,
  kTab,
  kEraseLine,   // Esc, Ctrl-U
  kEraseToEnd,  // Ctrl-End, Ctrl-E
  kHome,
  kEnd,
  kRight,
  kLeft,
  kWordRight,
  kWordLeft,
  kInsert,       // switch insert mode
  kKeyLine,      // Ctrl-T
  kNothing,      // Ctrl-J: nothing, but insert mode goes off
  kFunctionKey,  // F1 to F12: nothing
  kBreak,        // Ctrl-C, Ctrl-Break
  kBeep,
  kIgnore,  // keys that mean nothing, without a beep
};

struct EditorKey {
  EditorAction action = EditorAction::kIgnore;
  std::uint8_t character = 0;  // for kCharacter
};

EditorKey ClassifyKey(std::uint16_t keyWord);

// True for the keys that switch insert mode off before they act.
bool EndsInsertMode(EditorAction action);

}  // namespace morvalen
