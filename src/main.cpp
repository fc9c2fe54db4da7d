// Process entry: builds the host machine and hands it to start-up with the
// main procedure to enter. Start-up never comes back: every way out ends the
// process through DOS 4Ch.
#include "driver/main_procedure.h"
#include "frame/startup.h"
#include "machine/host_machine.h"

int main() {
  morvalen::machine::HostMachine machine;
  morvalen::StartUp(machine, morvalen::MainProcedure);
}
