// ConsoleState: the console's position, screen size, text window and routing
// flags. (Filled in with the console output.)
#pragma once

namespace morvalen {

struct ConsoleState {};

}  // namespace morvalen
