// The line editor's key table.
#include "console/editor_keys.h"

namespace morvalen {

namespace {

// Every action but kCharacter goes through here, so its character field is 0 and holds nothing to
// read.
EditorKey Act(EditorAction action) {
  return EditorKey{action, 0};
}

// Only the character counts here; the scan code is already dropped. A control character therefore
// acts the same whichever key sent it: 0Dh accepts the line from Enter or from Ctrl-M. A 0 does
// not arrive, since ClassifyKey sends it to ClassifyScan.
EditorKey ClassifyCharacter(std::uint8_t ch) {
  switch (ch) {
    case 0x02:
      return Act(EditorAction::kWordLeft);
    case 0x03:
      return Act(EditorAction::kBreak);
    case 0x05:
      return Act(EditorAction::kEraseToEnd);
    case 0x06:
      return Act(EditorAction::kWordRight);
    case 0x07:
    case 0x0C:
    case 0x1E:
    case 0x1F:
      return Act(EditorAction::kBeep);
    case 0x08:
      return Act(EditorAction::kBackspace);
    case 0x09:
      return Act(EditorAction::kTab);
    case 0x0A:
      return Act(EditorAction::kNothing);
    case 0x0B:
      return Act(EditorAction::kHome);
    case 0x0D:
      return Act(EditorAction::kEnter);
    case 0x0E:
      return Act(EditorAction::kEnd);
    case 0x12:
      return Act(EditorAction::kInsert);
    case 0x14:
      return Act(EditorAction::kKeyLine);
    case 0x15:
    case 0x1B:
      return Act(EditorAction::kEraseLine);
    case 0x1C:
      return Act(EditorAction::kRight);
    case 0x1D:
      return Act(EditorAction::kLeft);
    case 0xFD:
      return Act(EditorAction::kIgnore);  // cannot be entered
    default:
      // 01h, 04h, 0Fh, 10h, 11h, 13h, 16h-1Ah and everything from 20h up.
      return EditorKey{EditorAction::kCharacter, ch};
  }
}

// The three ranges are the letter rows of the keyboard: Q to P, A to L and Z to M. The gaps
// between them hold Enter, Ctrl, Shift and punctuation keys.
bool IsAltLetterScan(std::uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32);
}

// Reached only for keys without a character, so 1Eh means Alt-A here; a plain "a" (1E61h) has gone
// to ClassifyCharacter.
EditorKey ClassifyScan(std::uint8_t scan) {
  switch (scan) {
    case 0x47:
      return Act(EditorAction::kHome);
    case 0x4F:
      return Act(EditorAction::kEnd);
    case 0x4B:
      return Act(EditorAction::kLeft);
    case 0x4D:
      return Act(EditorAction::kRight);
    case 0x52:
      return Act(EditorAction::kInsert);
    case 0x53:
      return Act(EditorAction::kDelete);
    case 0x73:
      return Act(EditorAction::kWordLeft);
    case 0x74:
      return Act(EditorAction::kWordRight);
    case 0x75:
      return Act(EditorAction::kEraseToEnd);
    case 0x85:
    case 0x86:
      return Act(EditorAction::kFunctionKey);  // F11, F12
    case 0x48:                                 // Up
    case 0x50:                                 // Down
    case 0x49:                                 // PgUp
    case 0x51:                                 // PgDn
    case 0x76:                                 // Ctrl-PgDn
    case 0x77:                                 // Ctrl-Home
    case 0x84:                                 // Ctrl-PgUp
    case 0x0F:                                 // Shift-Tab
    case 0x72:                                 // Ctrl-PrtSc
    case 0x03:                                 // Ctrl-2
      return Act(EditorAction::kBeep);
    default:
      break;
  }
  if (scan >= 0x3B && scan <= 0x44) return Act(EditorAction::kFunctionKey);  // F1-F10
  // Shift, Ctrl and Alt with F1-F10, and with F11/F12.
  if ((scan >= 0x54 && scan <= 0x71) || (scan >= 0x87 && scan <= 0x8C)) {
    // 54h-71h is three runs of ten: Shift, Ctrl, then Alt. 87h-8Ch starts right after the plain
    // F11 and F12 (85h, 86h), which the switch has already taken.
    return Act(EditorAction::kBeep);
  }
  // Alt with a letter, a digit, minus or equals.
  if (IsAltLetterScan(scan) || (scan >= 0x78 && scan <= 0x83)) return Act(EditorAction::kBeep);
  return Act(EditorAction::kIgnore);
}

}  // namespace

// The character decides when there is one, else the scan code: 4B00h and 4BE0h both give kLeft,
// while 4B34h, the keypad 4 with Num Lock on, is the character "4".
EditorKey ClassifyKey(std::uint16_t keyWord) {
  // This test has to come first: with both bytes 0 the word would otherwise reach ClassifyScan and
  // end as kIgnore.
  if (keyWord == 0x0000) return Act(EditorAction::kBreak);
  auto ch = static_cast<std::uint8_t>(keyWord & 0xFF);
  const auto scan = static_cast<std::uint8_t>(keyWord >> 8);
  // The grey keys of an enhanced keyboard come with E0h for a character;
  // they count as their keypad twins.
  if (ch == 0xE0 && scan != 0) ch = 0;
  return ch != 0 ? ClassifyCharacter(ch) : ClassifyScan(scan);
}

// kInsert is left out because it switches the mode itself. Characters, Backspace, Delete and Tab
// leave the mode on, so typing can go on inserting after them.
bool EndsInsertMode(EditorAction action) {
  switch (action) {
    case EditorAction::kEnter:
    case EditorAction::kEraseLine:
    case EditorAction::kEraseToEnd:
    case EditorAction::kHome:
    case EditorAction::kEnd:
    case EditorAction::kRight:
    case EditorAction::kLeft:
    case EditorAction::kWordRight:
    case EditorAction::kWordLeft:
    case EditorAction::kNothing:
      return true;
    default:
      return false;
  }
}

}  // namespace morvalen
