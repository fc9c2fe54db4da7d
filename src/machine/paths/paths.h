// The paths room: how a DOS path becomes a host path. The drives are host
// directories; names are read as DOS reads them (8.3 forms, device names,
// the run-time's own rules for a name it refuses); the resolver finds each
// component by its exact bytes, its case variants or its DOS form, prefers
// the paths the user named, and holds the directories it reached so they
// stay the ones meant. The directory index remembers listings, kept up to
// date by watches where the host gives them, else by stamps. The rest of
// the machine sees this room through this header; what it includes is what
// the room offers.
#pragma once

#include "machine/paths/directory_index.h"
#include "machine/paths/dos_devices.h"
#include "machine/paths/dos_names.h"
#include "machine/paths/dos_path_rules.h"
#include "machine/paths/drive_mounts.h"
#include "machine/paths/named_paths.h"
#include "machine/paths/path_resolver.h"
