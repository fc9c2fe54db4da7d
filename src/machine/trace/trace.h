// The trace room: one line per DOS or BIOS service the program calls, with
// its inputs and its result, written to a host file or kept in memory. The
// tracing DOS, keyboard and screen stand in front of the real ones only
// while a trace is on and pass every call on unchanged. The rest of the
// machine sees this room through this header; what it includes is what the
// room offers.
#pragma once

#include "machine/trace/trace_log.h"
#include "machine/trace/tracing_dos.h"
#include "machine/trace/tracing_keyboard.h"
#include "machine/trace/tracing_video.h"
