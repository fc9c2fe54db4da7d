// The in-flight slots name what an operation is closing while its DOS call
// runs, so that a call DOS abandons (a critical error) or a close that fails
// does not leave a file half open.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/dos.h"

namespace morvalen {

struct Runtime;

// Closes the handle in flight (or else the in-flight entry's handle), result
// ignored, removes the in-flight entry from the table, and empties both slots.
void ReleaseInFlight(Runtime& rt);

// Holds a bare handle in HandleInFlight for as long as it lives.
class HandleInFlightScope {
 public:
  HandleInFlightScope(Runtime& rt, machine::Handle handle);
  ~HandleInFlightScope();
  HandleInFlightScope(const HandleInFlightScope&) = delete;
  HandleInFlightScope& operator=(const HandleInFlightScope&) = delete;

 private:
  Runtime& rt_;
};

// Makes the entry with `fileNumber` EntryInFlight for as long as it lives.
class EntryInFlightScope {
 public:
  EntryInFlightScope(Runtime& rt, std::uint8_t fileNumber);
  ~EntryInFlightScope();
  EntryInFlightScope(const EntryInFlightScope&) = delete;
  EntryInFlightScope& operator=(const EntryInFlightScope&) = delete;

 private:
  Runtime& rt_;
};

}  // namespace morvalen
