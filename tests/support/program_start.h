// The whole program on a machine: start-up entering the main procedure, as
// the process entry does it.
#pragma once

#include "driver/main_procedure.h"
#include "frame/startup.h"
#include "machine/machine.h"

namespace morvalen {

[[noreturn]] inline void StartUp(machine::Machine& machine) {
  StartUp(machine, MainProcedure);
}

}  // namespace morvalen
