// What DOS holds back for a redirected standard output is on its descriptor
// before the program waits for a key, also when the wait goes to the BIOS
// keyboard and not through DOS.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "console/console_setup.h"
#include "console/console_state.h"
#include "console/input_items.h"
#include "core/runtime.h"
#include "machine/flushing_keyboard.h"
#include "support/byte_span.h"
#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::Bytes;
using testing::ScriptedMachine;

// Passes keys on from the script and notes what standard output's
// descriptor held at the moment each key was taken.
class WatchingKeyboard final : public Keyboard {
 public:
  explicit WatchingKeyboard(ScriptedMachine& machine) : machine_(machine) {}
  std::optional<std::uint16_t> Peek() override { return machine_.keys().Peek(); }
  std::uint16_t Take() override {
    seenAtTake.push_back(machine_.OutputOnDisk());
    return machine_.keys().Take();
  }
  void DiscardTypeAhead() override { machine_.keys().DiscardTypeAhead(); }

  std::vector<std::string> seenAtTake;

 private:
  ScriptedMachine& machine_;
};

TEST(KeyWaitOutput, HeldBackBytesAreWrittenBeforeTheKeyIsTaken) {
  ScriptedMachine machine;
  machine.keys().Press(keys::kEnter);
  machine.keys().Press(keys::kEnter);
  WatchingKeyboard watching(machine);
  FlushingKeyboard keyboard(watching, machine.host());
  machine.dos().Write(1, Bytes("? "));
  // Held back: a poll does not wait and writes nothing.
  EXPECT_EQ(keyboard.Peek(), keys::kEnter);
  EXPECT_EQ(machine.OutputOnDisk(), "");
  EXPECT_EQ(keyboard.Take(), keys::kEnter);
  machine.dos().Write(1, Bytes("12"));
  EXPECT_EQ(keyboard.Take(), keys::kEnter);
  EXPECT_EQ(watching.seenAtTake, (std::vector<std::string>{"? ", "? 12"}));
}

// A machine whose keyboard is the watching one behind the flushing one, as
// the program's keyboard stands in front of the terminal's.
class WatchedMachine final : public Machine {
 public:
  WatchedMachine() : watching_(inner_), keyboard_(watching_, inner_.host()) {}
  Dos& dos() override { return inner_.dos(); }
  Video& video() override { return inner_.video(); }
  Keyboard& keyboard() override { return keyboard_; }
  BiosData& bios() override { return inner_.bios(); }

  ScriptedMachine& inner() { return inner_; }
  const std::vector<std::string>& seenAtTake() const { return watching_.seenAtTake; }

 private:
  ScriptedMachine inner_;
  WatchingKeyboard watching_;
  FlushingKeyboard keyboard_;
};

TEST(KeyWaitOutput, ThePromptIsOnARedirectedOutputWhileTheLineEditorWaits) {
  WatchedMachine machine;
  machine.inner().keys().Type("7", true);
  Runtime rt(machine);
  SetUpConsole(rt);
  rt.console.StdoutRedirected = true;
  constexpr std::array<std::uint8_t, 4> kCount{0x02, 0x00, 0x00, 0x02};
  std::int16_t count = 0;
  InputItems(rt, "", kCount);
  TakeInputInteger(rt, count);
  EndInput(rt);
  EXPECT_EQ(count, 7);
  ASSERT_EQ(machine.seenAtTake().size(), 2u);
  EXPECT_EQ(machine.seenAtTake()[0], "? ");
  EXPECT_EQ(machine.inner().Output(), "? 7\r\n");
}

}  // namespace
}  // namespace morvalen::machine
