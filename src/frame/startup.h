// Where the process begins: start-up prepares the run and enters the main
// procedure, which ends the run through termination.
#pragma once

namespace morvalen {

namespace machine {
class Machine;
}

struct Runtime;

// The program's main procedure, as the layer above hands it to start-up.
// It ends the run through termination and does not come back.
using MainEntry = void (*)(Runtime& rt);

[[noreturn]] void StartUp(machine::Machine& machine, MainEntry enterMain);

}  // namespace morvalen
