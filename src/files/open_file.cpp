// Opening a file under a file number: the checks, in their order, then the
// open of the driver that the name selects.
#include "files/open_file.h"

#include <algorithm>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "core/text_space.h"
#include "files/disk_driver.h"
#include "files/dos_failures.h"
#include "files/file_table.h"
#include "files/find_open_file.h"
#include "files/mode_word.h"
#include "files/path_names.h"

namespace morvalen {

namespace {

constexpr std::int16_t kHighestFileNumber = 255;

// A run-time device name goes into PathBuffer as it is, with its options;
// one that does not fit is refused rather than cut.
void CopyDeviceName(Runtime& rt, std::string_view name) {
  PathBuffer& buffer = rt.files.pathBuffer;
  if (name.size() > kMaxPathLength) RaiseError(rt, error::kBadFileName);
  rt.files.lastDirectory.inPathBuffer = false;
  std::copy(name.begin(), name.end(), buffer.begin());
  buffer[name.size()] = '\0';
}

}  // namespace

void OpenFile(Runtime& rt, TextArg name, std::int16_t fileNumber, std::int16_t recordLength,
              std::uint16_t modeWord) {
  const machine::DosStep step(rt.dos());
  const ModeWord mode{modeWord};
  if ((mode.accessRequest() != 0 || mode.sharing() != 0) && DosMajorVersion(rt) < 3) {
    RaiseError(rt, error::kAdvancedFeatureUnavailable);
  }
  if (name.bytes().empty()) RaiseError(rt, error::kBadFileNameOrNumber);

  const std::int8_t deviceCode = LookupDeviceName(name.bytes());
  // DOS leaves the path in PathBuffer as it was: the disk driver takes it as
  // it was normalised.
  NormalizedPath normalized;
  if (deviceCode != 0) {
    CopyDeviceName(rt, name.bytes());
  } else {
    normalized = NormalizePath(rt, name.bytes());
    if (normalized.wildcard) RaiseError(rt, error::kBadFileName);
  }

  if (fileNumber <= 0 || fileNumber > kHighestFileNumber) {
    RaiseError(rt, error::kBadFileNameOrNumber);
  }
  ConsumeChecked(rt, name);
  if (FindOpenFile(rt, fileNumber) != nullptr) RaiseError(rt, error::kFileAlreadyOpen);
  if (recordLength == 0 || recordLength < -1) RaiseError(rt, error::kIllegalFunctionCall);

  // Only the disk driver is available on this host: the run-time devices
  // have no driver here, and the pipe never has one.
  if (deviceCode != 0) RaiseError(rt, error::kDeviceUnavailable);
  DiskOpen(rt, static_cast<std::uint8_t>(fileNumber), recordLength, mode, normalized.path);
}

}  // namespace morvalen
