// The DOS services by their function numbers (AH, or AX for the 44h
// subfunctions), as the trace names them and fault injection selects them.
#pragma once

#include <cstdint>

namespace morvalen::machine {

enum class DosFunction : std::uint16_t {
  kDirectOutput = 0x06,
  kFlushAndInput = 0x0C,
  kDiskReset = 0x0D,
  kCurrentDrive = 0x19,
  kSetTransferArea = 0x1A,
  kSetVector = 0x25,
  kVersion = 0x30,
  kBreakFlag = 0x33,
  kGetVector = 0x35,
  kCreate = 0x3C,
  kOpen = 0x3D,
  kClose = 0x3E,
  kRead = 0x3F,
  kWrite = 0x40,
  kDelete = 0x41,
  kSeek = 0x42,
  kGetDeviceInfo = 0x4400,
  kSetDeviceInfo = 0x4401,
  kCurrentDirectory = 0x47,
  kResizeBlock = 0x4A,
  kExit = 0x4C,
  kFindFirst = 0x4E,
  kFindNext = 0x4F,
  kExtendedError = 0x59,
};

}  // namespace morvalen::machine
