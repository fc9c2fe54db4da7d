// The console input of typed items.
#include "console/input_items.h"

#include <optional>

#include "console/console_output.h"
#include "console/console_state.h"
#include "console/item_scanner.h"
#include "console/line_editor.h"
#include "core/error_numbers.h"
#include "core/error_state.h"
#include "core/message_codes.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "core/text_space.h"

namespace morvalen {

namespace {

struct ItemList {
  std::uint8_t flags = 0;
  std::span<const std::uint8_t> types;
};

ItemList ReadItemList(Runtime& rt, std::span<const std::uint8_t> list) {
  if (list.size() < 3) RaiseError(rt, error::kIllegalFunctionCall);
  const int countPlusOne = list[0] | (list[1] << 8);
  const int items = countPlusOne - 1;
  if (items < 1 || list.size() < 3 + static_cast<std::size_t>(items)) {
    RaiseError(rt, error::kIllegalFunctionCall);
  }
  ItemList result{list[2], list.subspan(3, static_cast<std::size_t>(items))};
  for (std::uint8_t type : result.types) {
    if (type != kItemInteger) RaiseError(rt, error::kIllegalFunctionCall);
  }
  return result;
}

// Converts one item with the InputErrorTrap filled: an error the scanner
// raises comes back here instead of being reported. Returns the scan result,
// or the number of the error that was caught.
struct Conversion {
  std::optional<ScannedItem> item;
  std::uint16_t caughtError = 0;
};

Conversion ConvertItem(Runtime& rt, std::span<const std::uint8_t> line, std::size_t position) {
  try {
    const InputErrorTrapScope trap(rt.errors);
    const ScannedItem item = ScanInteger(line, position);
    if (item.error != 0) RaiseError(rt, item.error);
    return Conversion{item, 0};
  } catch (const RaisedError& error) {
    if (!error.trapped()) throw;
    return Conversion{std::nullopt, error.code()};
  }
}

// Converts the accepted line; false when it does not fit the list (after
// writing the message of a conversion error, if there was one).
bool ConvertLine(Runtime& rt, const ItemList& list, std::span<const std::uint8_t> line) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < list.types.size(); ++i) {
    const Conversion conversion = ConvertItem(rt, line, position);
    if (!conversion.item) {
      ConsoleNewLine(rt);
      ConsoleWriteMessage(rt, conversion.caughtError);
      return false;
    }
    rt.console.heldValues.push_back(conversion.item->value);
    const bool last = i + 1 == list.types.size();
    if (conversion.item->nextChar != (last ? 0 : ',')) return false;
    position = conversion.item->next + 1;
  }
  return true;
}

// While the count is being read the keyboard is awaited; afterwards (also
// when an error or the break ends the input) the host keyboard may give the
// terminal its own mode back.
class AwaitingKeys {
 public:
  explicit AwaitingKeys(machine::Keyboard& keyboard) : keyboard_(keyboard) {}
  ~AwaitingKeys() { keyboard_.StopAwaiting(); }
  AwaitingKeys(const AwaitingKeys&) = delete;
  AwaitingKeys& operator=(const AwaitingKeys&) = delete;

 private:
  machine::Keyboard& keyboard_;
};

// The prompt, and "? " unless the list asks for none.
void WritePrompt(Runtime& rt, std::string_view prompt, const ItemList& list) {
  ConsoleWriteText(rt, prompt);
  if ((list.flags & kInputNoQuestionMark) == 0) {
    ConsoleWriteChar(rt, '?');
    ConsoleWriteChar(rt, ' ');
  }
}

// The line end after the accepted line, unless the list asks for none.
void EndTypedLine(Runtime& rt, const ItemList& list) {
  if ((list.flags & kInputNoLineEnd) != 0) return;
  ConsoleState& c = rt.console;
  ConsoleNewLine(rt);
  if (c.StdoutRedirected && !c.StdinRedirected) {
    // The screen showed the echo: it moves to a new row as well.
    c.forceScreen = true;
    ConsoleNewLine(rt);
    c.forceScreen = false;
  }
}

void RedoFromStart(Runtime& rt) {
  ConsoleNewLine(rt);
  ConsoleWriteMessage(rt, message::kRedoFromStart);
  ConsoleNewLine(rt);
  rt.console.heldValues.clear();
  rt.console.nextHeld = 0;
}

}  // namespace

void InputItems(Runtime& rt, TextArg prompt, std::span<const std::uint8_t> itemList) {
  const ItemList list = ReadItemList(rt, itemList);
  ConsoleState& c = rt.console;
  c.heldValues.clear();
  c.nextHeld = 0;
  const AwaitingKeys awaiting(rt.machine.keyboard());
  for (;;) {
    WritePrompt(rt, prompt.bytes(), list);
    LineEditor editor(rt);
    editor.ReadLine();
    EndTypedLine(rt, list);
    if (ConvertLine(rt, list, editor.line())) break;
    RedoFromStart(rt);
  }
  ConsumeChecked(rt, prompt);
}

void TakeInputInteger(Runtime& rt, std::int16_t& variable) {
  ConsoleState& c = rt.console;
  if (c.nextHeld < c.heldValues.size()) variable = c.heldValues[c.nextHeld++];
}

void EndInput(Runtime& rt) {
  rt.console.heldValues.clear();
  rt.console.nextHeld = 0;
}

}  // namespace morvalen
