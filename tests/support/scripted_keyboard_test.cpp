/*
 * Checks the playback order of scripted keys, the effect of a pause on peeking, taking and
 * discarding, and the abort on an exhausted script.
 */
#include "support/scripted_keyboard.h"

#include <gtest/gtest.h>

namespace morvalen::machine {
namespace {

TEST(ScriptedKeyboard, PlaysKeysBackInOrderAndPeekLeavesThemWaiting) {
  ScriptedKeyboard keyboard;
  keyboard.Type("ab", true);
  keyboard.Press(keys::kLeft);
  // Typed characters have scan code 0, so the key word equals the plain character.
  EXPECT_EQ(keyboard.Peek(), 'a');
  EXPECT_EQ(keyboard.Peek(), 'a');
  EXPECT_EQ(keyboard.Take(), 'a');
  EXPECT_EQ(keyboard.Take(), 'b');
  EXPECT_EQ(keyboard.Take(), keys::kEnter);
  EXPECT_EQ(keyboard.Take(), keys::kLeft);
  EXPECT_EQ(keyboard.Peek(), std::nullopt);
}

TEST(ScriptedKeyboard, APauseHidesTheLaterKeysFromPeekAndFromTheDiscard) {
  ScriptedKeyboard keyboard;
  keyboard.Type("12");
  keyboard.Pause();
  keyboard.Type("3");
  EXPECT_EQ(keyboard.Take(), '1');
  EXPECT_EQ(keyboard.Take(), '2');
  EXPECT_EQ(keyboard.Peek(), std::nullopt);  // the typist has stopped
  EXPECT_EQ(keyboard.Take(), '3');           // ... and types again

  keyboard.Type("xy");
  keyboard.Pause();
  keyboard.Type("z");
  keyboard.DiscardTypeAhead();
  // Both x and y went with the pause after them, which leaves z alone.
  EXPECT_EQ(keyboard.pending(), 1u);
  EXPECT_EQ(keyboard.Peek(), 'z');
  EXPECT_EQ(keyboard.discards(), 1);
}

TEST(ScriptedKeyboardDeathTest, TakingFromAnEmptyScriptAborts) {
  ScriptedKeyboard keyboard;
  // The death test runs Take in a child process, so the abort does not end the test program, and
  // matches the note on standard error.
  EXPECT_DEATH(keyboard.Take(), "no key left");
}

}  // namespace
}  // namespace morvalen::machine
