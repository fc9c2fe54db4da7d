// The disk room: the DOS services on the host, HostDos. A drive is a host
// directory and a DOS handle the host file descriptor; it opens, creates,
// reads, writes, moves the pointer of, closes and deletes files, searches
// directories, keeps the table of open handles and the character devices,
// and serves the process (the version, the memory block, the vectors, the
// break flag, TEMP as the program sees it). Host errors become DOS results
// or critical errors for the handler on vector 24h, and the last failed host
// call is kept for the host's line. The rest of the machine sees this room
// through this header; what it includes is what the room offers.
#pragma once

#include "machine/disk/host_dos.h"
#include "machine/disk/host_dos_config.h"
