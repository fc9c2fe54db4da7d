// The run-time context: the one object that owns every piece of state the
// run-time keeps for a run, and the machine it runs on. Nothing of the
// run-time lives in a global, so a test can build a fresh run-time per case.
//
// The context is shared by every part, so it knows only the shared state by
// its type. The console's and the files' own states are named here and
// defined in their folders; the frame, which sits above both, builds them
// with the context (frame/runtime_states.cpp).
#pragma once

#include <cstdint>
#include <memory>

#include "core/environment_lookup.h"
#include "core/error_state.h"
#include "core/frame_state.h"
#include "core/near_data.h"
#include "machine/machine.h"

namespace morvalen {

struct ConsoleState;
struct FileTable;
struct Runtime;

// How a part beneath the frame ends the run (the break at the console): the
// frame's termination, which the frame installs when it builds the context.
using RunEnding = void (*)(Runtime& rt, std::uint8_t exitCode);

struct Runtime {
  explicit Runtime(machine::Machine& m, std::uint32_t nearDataCapacity = kNearDataCapacity);
  ~Runtime();

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The machine's DOS, asked for once when the context is built: a machine
  // hands the program the same DOS for its whole life.
  machine::Dos& dos() { return dos_; }

 private:
  struct PartStates;
  std::unique_ptr<PartStates> parts_;  // what `console` and `files` refer to
  machine::Dos& dos_;

 public:
  machine::Machine& machine;
  NearData nearData;              // texts and file entries
  ErrorState errors;              // CurrentErrorCode, InputErrorTrap, CurrentProcedure, call sites
  FrameState frame;               // DOS version, saved vectors and break flag
  ConsoleState& console;          // output position, screen size, routing flags
  FileTable& files;               // open files, in-flight slots, PathBuffer, FindBuffer
  RunEnding endRun;               // Terminate
  EnvironmentLookup environment;  // the entry EnvironmentValue found last
};

// Ends the run the way the frame installed. It does not come back; if the
// installed ending ever did, stopping here is the only safe thing left.
[[noreturn]] void EndRun(Runtime& rt, std::uint8_t exitCode);

}  // namespace morvalen
