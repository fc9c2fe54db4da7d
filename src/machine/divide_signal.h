// The host's SIGFPE enters the handler on vector 00h (divide error), as the
// processor's divide trap does. The handler is expected to leave for good
// (by throwing or by ending the process); if it returns, the signal takes
// its default course and ends the process.
#pragma once

#include "machine/vectors.h"

namespace morvalen::machine {

class DivideSignalRoute {
 public:
  // While this object lives, SIGFPE enters `vectors[0]`'s handler.
  explicit DivideSignalRoute(const VectorTable& vectors);
  ~DivideSignalRoute();
  DivideSignalRoute(const DivideSignalRoute&) = delete;
  DivideSignalRoute& operator=(const DivideSignalRoute&) = delete;

 private:
  const VectorTable* previousTable_;
};

}  // namespace morvalen::machine
