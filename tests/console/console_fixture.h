// A small machine for the console tests: an in-memory screen, scripted keys,
// standard input from given bytes (one byte per read) and standard output
// collected as bytes, on the bare DOS of the test support.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_setup.h"
#include "frame/runtime.h"
#include "machine/memory_video.h"
#include "machine/scripted_keyboard.h"
#include "support/bare_machine.h"

namespace morvalen::testing {

class ConsoleDos : public BareDos {
 public:
  std::string input;  // what standard input holds
  std::size_t inputRead = 0;
  int readCalls = 0;
  std::size_t largestRead = 0;
  int writeCalls = 0;
  std::size_t largestWrite = 0;
  std::string direct;                        // the bytes of DOS 06h alone
  std::vector<std::uint8_t> flushFunctions;  // DOS 0Ch calls

  void DirectOutput(std::uint8_t byte) override {
    BareDos::DirectOutput(byte);
    direct.push_back(static_cast<char>(byte));
  }
  std::uint8_t FlushAndInput(std::uint8_t function) override {
    flushFunctions.push_back(function);
    return 0x0D;
  }
  machine::DosResult<std::uint16_t> Read(machine::Handle handle,
                                         std::span<std::uint8_t> buffer) override {
    ++readCalls;
    largestRead = std::max(largestRead, buffer.size());
    if (handle != 0 || inputRead >= input.size() || buffer.empty()) {
      return machine::DosResult<std::uint16_t>::Ok(0);
    }
    buffer[0] = static_cast<std::uint8_t>(input[inputRead++]);
    return machine::DosResult<std::uint16_t>::Ok(1);
  }
  machine::DosResult<std::uint16_t> Write(machine::Handle handle,
                                          std::span<const std::uint8_t> bytes) override {
    ++writeCalls;
    largestWrite = std::max(largestWrite, bytes.size());
    return BareDos::Write(handle, bytes);
  }
};

class ConsoleMachine : public machine::Machine {
 public:
  ConsoleMachine(std::uint8_t columns, std::uint8_t rows, machine::ScreenPosition start)
      : video_(columns, rows, start) {}
  ConsoleDos& console() { return dos_; }
  machine::MemoryVideo& screen() { return video_; }
  machine::ScriptedKeyboard& keys() { return keyboard_; }
  machine::Dos& dos() override { return dos_; }
  machine::Video& video() override { return video_; }
  machine::Keyboard& keyboard() override { return keyboard_; }
  machine::BiosData& bios() override { return bios_; }

 private:
  ConsoleDos dos_;
  machine::MemoryVideo video_;
  machine::ScriptedKeyboard keyboard_;
  machine::BiosData bios_;
};

struct Redirection {
  bool output = false;  // standard output
  bool input = false;   // standard input
};

// A run-time on the console machine, with the console set up as start-up
// leaves it. The start position is 0-based as the BIOS counts.
struct ConsoleRig {
  explicit ConsoleRig(Redirection redirected = {}, std::uint8_t columns = 80,
                      std::uint8_t rows = 25, machine::ScreenPosition start = {0, 0})
      : machine(columns, rows, start), rt(machine) {
    SetUpConsole(rt);
    rt.console.StdoutRedirected = redirected.output;
    rt.console.StdinRedirected = redirected.input;
  }

  ConsoleDos& dos() { return machine.console(); }
  machine::MemoryVideo& screen() { return machine.screen(); }
  machine::ScriptedKeyboard& keys() { return machine.keys(); }
  std::string Row(int row1) { return screen().RowText(static_cast<std::uint8_t>(row1 - 1)); }
  const std::string& out() { return dos().output; }

  ConsoleMachine machine;
  Runtime rt;
};

}  // namespace morvalen::testing
