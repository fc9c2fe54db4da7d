// Where the process begins: start-up prepares the run and enters the main
// procedure, which ends the run through termination.
#pragma once

namespace morvalen {

namespace machine {
class Machine;
}

[[noreturn]] void StartUp(machine::Machine& machine);

}  // namespace morvalen
