// The code a piece of run-time code raises, for tests: 0 when it returns.
#pragma once

#include <utility>

#include "core/raise_error.h"

namespace morvalen::testing {

template <typename Body>
ErrorCode RaisedCode(Body&& body) {
  try {
    std::forward<Body>(body)();
  } catch (const RaisedError& error) {
    return error.code();
  }
  return 0;
}

}  // namespace morvalen::testing
