// Process entry: builds the host machine and hands it to start-up, which
// never comes back: every way out ends the process through DOS 4Ch.
#include "frame/startup.h"
#include "machine/host_machine.h"

int main() {
  morvalen::machine::HostMachine machine;
  morvalen::StartUp(machine);
}
