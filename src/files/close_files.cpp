// Closing files by number, and closing every open file at once.
#include "files/close_files.h"

#include "core/runtime.h"
#include "files/disk_driver.h"
#include "files/dos_failures.h"
#include "files/file_table.h"
#include "files/find_open_file.h"

namespace morvalen {

namespace {

// The printer is a character device: a failed close is a device error.
void ClosePrinter(Runtime& rt) {
  PrinterChannel& printer = rt.files.printer;
  printer.opened = false;
  if (!rt.dos().Close(printer.handle)) RaiseTransferFailure(rt, true);
}

}  // namespace

void CloseFiles(Runtime& rt, std::span<const std::int16_t> fileNumbers) {
  if (fileNumbers.empty()) {
    CloseAllFiles(rt);
    return;
  }
  for (const std::int16_t number : fileNumbers) {
    if (FileEntry* entry = FindOpenFile(rt, number)) DiskClose(rt, *entry);
  }
}

void CloseAllFiles(Runtime& rt) {
  while (!rt.files.entries.empty()) DiskClose(rt, rt.files.entries.front());
  if (rt.files.printer.opened) ClosePrinter(rt);
}

}  // namespace morvalen
