// A run-time on the scripted machine for the record-file tests: drive C: on
// a temporary directory, the DOS version recorded as start-up would, the
// critical-error handler installed on 24h, and helpers to read the trace.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/near_data.h"
#include "core/runtime.h"
#include "files/critical_error_handler.h"
#include "support/raised_code.h"
#include "support/scripted_machine.h"

namespace morvalen::testing {

inline ScriptedMachineOptions InDirectory(std::string currentDirectory,
                                          ScriptedMachineOptions options = {}) {
  options.currentDirectory = std::move(currentDirectory);
  return options;
}

class FilesFixture {
 public:
  explicit FilesFixture(std::string currentDirectory = "", ScriptedMachineOptions options = {},
                        std::uint32_t nearData = kNearDataCapacity)
      : machine(InDirectory(std::move(currentDirectory), std::move(options))),
        rt(machine, nearData) {
    rt.frame.dosMajorVersion = machine.host().Version().major;
    rt.dos().SetVector(0x24, CriticalErrorVector(rt));
    machine.ClearTrace();
  }

  // The error that `step` raised, or 0.
  template <typename Step>
  ErrorCode Raised(Step&& step) {
    return RaisedCode(std::forward<Step>(step));
  }

  // The number of the call of `function` that comes `later` calls from now,
  // for fault injection.
  int NextCall(machine::DosFunction function, int later = 1) {
    return machine.faults().Calls(function) + later;
  }

  void ClearTrace() { machine.ClearTrace(); }
  const std::vector<std::string>& Trace() const { return machine.Trace(); }

  // The function of each trace line ("3Dh", "4400h"), in order.
  std::vector<std::string> TraceFunctions() const {
    std::vector<std::string> functions;
    for (const std::string& line : machine.Trace())
      functions.push_back(line.substr(0, line.find(' ')));
    return functions;
  }

  // The trace lines of one function.
  std::vector<std::string> TraceOf(std::string_view function) const {
    std::vector<std::string> lines;
    for (const std::string& line : machine.Trace()) {
      if (line.substr(0, line.find(' ')) == function) lines.push_back(line);
    }
    return lines;
  }

  ScriptedMachine machine;
  Runtime rt;
};

}  // namespace morvalen::testing
