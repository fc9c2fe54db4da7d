// The process room: how the host process meets the run. Signals write out
// what the program has output, put the terminal back and end or stop the
// process as the shell expects; SIGFPE enters the divide handler on vector
// 00h; the standard handles closed at start stay closed behind
// placeholders; standard output, when it is not the console, is written in
// batches; and what came on standard input is watched for the end of a
// run. It also holds the small host services the tests run the machine
// under (descriptors, a child with its own limits, tmpfs mounts). The rest
// of the machine sees this room through this header; what it includes is
// what the room offers.
#pragma once

#include "machine/process/divide_signal.h"
#include "machine/process/host_signals.h"
#include "machine/process/input_line_watch.h"
#include "machine/process/standard_placeholders.h"
#include "machine/process/stdout_buffer.h"
