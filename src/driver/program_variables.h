// The main procedure's static variables, zeroed by start-up. (Filled in with
// the main procedure.)
#pragma once

namespace morvalen {

struct ProgramVariables {};

}  // namespace morvalen
