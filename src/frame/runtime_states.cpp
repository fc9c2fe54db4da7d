// Building a run-time context: the frame gives it the console's and the
// files' states, and its own termination as the way the parts beneath it end
// the run.
#include <memory>

#include "console/console_state.h"
#include "core/runtime.h"
#include "files/file_table.h"
#include "frame/terminate.h"

namespace morvalen {

struct Runtime::PartStates {
  ConsoleState console;
  FileTable files;
};

Runtime::Runtime(machine::Machine& m, std::uint32_t nearDataCapacity)
    : parts_(std::make_unique<PartStates>()),
      dos_(m.dos()),
      machine(m),
      nearData(nearDataCapacity),
      console(parts_->console),
      files(parts_->files),
      endRun(&Terminate) {}

// The file entries give their space back to nearData, so they go first.
Runtime::~Runtime() {
  parts_.reset();
}

}  // namespace morvalen
