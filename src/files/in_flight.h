// The in-flight slots name what an operation is closing while its DOS call
// runs, so that a call DOS abandons (a critical error) or a close that fails
// does not leave a file half open.
#pragma once

#include <cstdint>
#include <optional>

#include "core/runtime.h"
#include "files/file_table.h"
#include "machine/dos.h"

namespace morvalen {

// Closes the handle in flight (or else the in-flight entry's handle), result
// ignored, removes the in-flight entry from the table, and empties both slots.
void ReleaseInFlight(Runtime& rt);

// Holds a bare handle in HandleInFlight for as long as it lives. Every open
// of a new file and every close sets a slot: the scopes are inline.
class HandleInFlightScope {
 public:
  HandleInFlightScope(Runtime& rt, machine::Handle handle) : rt_(rt) {
    rt_.files.handleInFlight = handle;
  }
  ~HandleInFlightScope() { rt_.files.handleInFlight.reset(); }
  HandleInFlightScope(const HandleInFlightScope&) = delete;
  HandleInFlightScope& operator=(const HandleInFlightScope&) = delete;

 private:
  Runtime& rt_;
};

// Makes the entry with `fileNumber` EntryInFlight for as long as it lives.
class EntryInFlightScope {
 public:
  EntryInFlightScope(Runtime& rt, std::uint8_t fileNumber) : rt_(rt) {
    rt_.files.entryInFlight = fileNumber;
  }
  ~EntryInFlightScope() { rt_.files.entryInFlight.reset(); }
  EntryInFlightScope(const EntryInFlightScope&) = delete;
  EntryInFlightScope& operator=(const EntryInFlightScope&) = delete;

 private:
  Runtime& rt_;
};

}  // namespace morvalen
