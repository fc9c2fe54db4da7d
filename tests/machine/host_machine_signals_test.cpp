// The host machine and the signal handlers at the end of the process: once
// the terminal is put back, a signal ends the process as it found it and
// asks nothing more of the machine, whose parts are then being taken down.
// Seen through a byte held for standard output: a signal before that point
// writes it out, one after it does not. Each case runs in a child process
// whose standard output is a pipe.
#include "machine/host_machine.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <span>
#include <string>

#include "machine/process/host_process.h"

namespace morvalen::machine {
namespace {

TEST(HostMachineSignals, AfterTheTerminalIsBackASignalAsksNothingOfTheMachine) {
  const struct {
    const char* name;
    bool restored;
    std::string written;
  } cases[] = {
      {"while the machine serves", false, "x"},
      {"after the terminal is back", true, ""},
  };
  for (const auto& c : cases) {
    HostPipe output = HostPipe::Make();
    ASSERT_TRUE(output.reading.valid());
    const int status = RunInChild([&] {
      const HostFile nothing = HostFile::OpenDevice("/dev/null");
      if (::dup2(nothing.fd(), 0) < 0 || ::dup2(output.writing.fd(), 1) < 0) return 1;
      output.reading = HostFile();
      output.writing = HostFile();
      HostMachine machine;
      const std::uint8_t byte = 'x';
      if (machine.dos().Write(1, std::span(&byte, 1)).value != 1) return 2;
      if (c.restored) machine.RestoreTerminal();
      std::raise(SIGTERM);
      return 3;
    });
    output.writing = HostFile();
    std::string seen;
    char letter = 0;
    while (::read(output.reading.fd(), &letter, 1) == 1) seen += letter;
    EXPECT_EQ(status, 256 + SIGTERM) << c.name;
    EXPECT_EQ(seen, c.written) << c.name;
  }
}

}  // namespace
}  // namespace morvalen::machine
