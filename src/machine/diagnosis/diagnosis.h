// The diagnosis room: the host's line on standard error after an error
// report. It holds the last host call that failed and builds the line from
// it and the other facts the host gathered: what failed in the host's
// words, and the hints that fit. The rest of the machine sees this room
// through this header; what it includes is what the room offers.
#pragma once

#include "machine/diagnosis/failed_host_call.h"
#include "machine/diagnosis/host_diagnosis.h"
