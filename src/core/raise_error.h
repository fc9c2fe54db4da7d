// Raising a run-time error. No operation hands a failure back to its caller:
// it calls RaiseError, which does not return.
#pragma once

#include <cstdint>

namespace morvalen {

struct Runtime;

// Run-time error numbers (1..255) and the fatal message codes that may be
// raised.
using ErrorCode = std::uint16_t;

// The one exception type of the run-time. RaiseError throws it; the frame
// catches it at the top (and the console input catches it while its
// conversion trap is set). Nothing else catches it.
class RaisedError {
 public:
  explicit RaisedError(ErrorCode code, bool trapped) : code_(code), trapped_(trapped) {}
  ErrorCode code() const { return code_; }
  // True when the error was handed to the console input's conversion trap
  // instead of being reported.
  bool trapped() const { return trapped_; }

 private:
  ErrorCode code_;
  bool trapped_;
};

[[noreturn]] void RaiseError(Runtime& rt, ErrorCode code);

}  // namespace morvalen
