// A run-time for the console tests on the scripted machine: an in-memory
// screen, scripted keys, standard input from given bytes and standard output
// captured as bytes; what DOS was asked (reads, writes, 06h, 0Ch) is read
// back from the trace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_setup.h"
#include "console/console_state.h"
#include "core/runtime.h"
#include "machine/terminal/memory_video.h"
#include "support/scripted_keyboard.h"
#include "support/scripted_machine.h"
#include "support/trace_reading.h"

namespace morvalen::testing {

struct Redirection {
  bool output = false;  // standard output
  bool input = false;   // standard input
  // What a redirected standard input holds.
  std::string inputBytes{};
};

// A run-time on the scripted machine, with the console set up as start-up
// leaves it. The start position is 0-based as the BIOS counts. Standard
// output is always captured as bytes (06h output as well); whether the
// run-time treats the handles as redirected is `redirected`.
struct ConsoleRig {
  explicit ConsoleRig(Redirection redirected = {}, std::uint8_t columns = 80,
                      std::uint8_t rows = 25, machine::ScreenPosition start = {0, 0})
      : machine(Options(redirected, columns, rows, start)), rt(machine) {
    SetUpConsole(rt);
    rt.console.StdoutRedirected = redirected.output;
    rt.console.StdinRedirected = redirected.input;
  }

  machine::MemoryVideo& screen() { return machine.screen(); }
  machine::ScriptedKeyboard& keys() { return machine.keys(); }
  std::string Row(int row1) { return screen().RowText(static_cast<std::uint8_t>(row1 - 1)); }
  // The bytes written to standard output since the start or ForgetOutput().
  std::string out() { return machine.Output().substr(outputMark_); }
  void ForgetOutput() { outputMark_ = machine.Output().size(); }

  // The bytes of 06h alone.
  std::string Direct() const { return DirectOutputBytes(machine.Trace()); }
  // AL of every 0Ch call.
  std::vector<std::uint8_t> Flushes() const { return FlushFunctions(machine.Trace()); }
  CountedCalls Writes() const { return CountedCallsOf(machine.Trace(), "40h write handle=1"); }
  CountedCalls Reads() const { return CountedCallsOf(machine.Trace(), "3Fh read handle=0"); }

  ScriptedMachine machine;
  Runtime rt;

 private:
  static ScriptedMachineOptions Options(const Redirection& redirected, std::uint8_t columns,
                                        std::uint8_t rows, machine::ScreenPosition start) {
    ScriptedMachineOptions options;
    if (redirected.input) options.input = redirected.inputBytes;
    options.columns = columns;
    options.rows = rows;
    options.start = start;
    return options;
  }

  std::size_t outputMark_ = 0;
};

}  // namespace morvalen::testing
