// The terminal room: the screen and the keyboard on a host terminal. The
// screen keeps the display memory as a cell buffer (MemoryVideo, which the
// tests use alone) and draws what changed with escape sequences, the glyphs
// in their code page 437 forms as UTF-8; it asks the terminal its size and
// its cursor's place when it starts, and a signal-safe wrapper lets the
// signal handlers put the terminal back. The keyboard puts the terminal in
// byte input and decodes the bytes of its keys into BIOS key words, the
// escape sequences by a table. The rest of the machine sees this room
// through this header; what it includes is what the room offers.
#pragma once

#include "machine/terminal/memory_video.h"
#include "machine/terminal/signal_safe_video.h"
#include "machine/terminal/terminal_keyboard.h"
#include "machine/terminal/terminal_video.h"
