// The run-time context: the one object that owns every piece of state the
// run-time keeps for a run, and the machine it runs on. Nothing of the
// run-time lives in a global, so a test can build a fresh run-time per case.
#pragma once

#include <cstdint>

#include "console/console_state.h"
#include "core/near_data.h"
#include "driver/program_variables.h"
#include "files/file_table.h"
#include "core/error_state.h"
#include "core/frame_state.h"
#include "machine/machine.h"

namespace morvalen {

struct Runtime {
  explicit Runtime(machine::Machine& m, std::uint32_t nearDataCapacity = kNearDataCapacity)
      : machine(m), nearData(nearDataCapacity) {}

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  machine::Dos& dos() { return machine.dos(); }

  machine::Machine& machine;
  NearData nearData;         // texts and file entries
  ErrorState errors;         // CurrentErrorCode, InputErrorTrap, CurrentProcedure, call sites
  ConsoleState console;      // output position, screen size, routing flags
  FileTable files;           // open files, in-flight slots, PathBuffer, FindBuffer
  FrameState frame;          // DOS version, saved vectors and break flag
  ProgramVariables program;  // the main procedure's static variables
};

}  // namespace morvalen
