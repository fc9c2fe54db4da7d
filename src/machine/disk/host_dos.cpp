// HostDos: construction, the console and process services, the current
// drive and directory, vectors, memory and the extended error.
#include "machine/disk/host_dos.h"

#include <signal.h>
#include <unistd.h>

#include <utility>

namespace morvalen::machine {
namespace {

// The in-memory choice wins over a file name; with neither set the result is a default-constructed
// log.
TraceLog MakeTrace(const HostDosConfig& config) {
  if (config.traceInMemory) return TraceLog::InMemory();
  if (!config.traceFile.empty()) return TraceLog::ToFile(config.traceFile);
  return TraceLog{};
}

VectorTable InitialVectors() {
  // Addresses outside the run-time: the BIOS and DOS entry points.
  VectorTable table;
  // Each number gets an offset of its own in segment F000h, so vector 21h starts as F000:FF21 and
  // FFh would reach FFFFh, the last offset that fits.
  for (std::size_t number = 0; number < table.size(); ++number) {
    table[number].segment = 0xF000;
    table[number].offset = static_cast<std::uint16_t>(0xFF00 + number);
  }
  return table;
}

}  // namespace

// Members are built in the order the header declares them. The config is moved first, so every
// later initializer must read config_ and not the emptied parameter, and the resolver comes after
// the drives and the index it is given.
HostDos::HostDos(HostDosConfig config)
    : config_(std::move(config)),
      videoOutput_(config_.output.console && config_.video != nullptr),
      drives_(config_.drives, config_.workingDirectory),
      // The trace file, made next, stays to the end: the watch comes first.
      index_(config_.changeNotice,
             config_.traceFile.empty() ? WatchOpening::kAtFirstWatch : WatchOpening::kNow),
      resolver_(drives_, config_.currentDrive, index_,
                NamedPaths(config_.environment, config_.workingDirectory)),
      trace_(MakeTrace(config_)),
      stdout_(config_.output.fd),
      memory_(config_.programSegment),
      vectors_(InitialVectors()) {
  // A reader that went away must not end the run: the write fails and is
  // remembered instead.
  ::signal(SIGPIPE, SIG_IGN);
  if (config_.routeDivideSignal) divideRoute_.emplace(vectors_);
  PresentTemp();
  // Each record starts as a copy of the one before and changes only what differs, so `standard`
  // set here carries over to all three handles.
  OpenFile input;
  input.fd = config_.input.fd;
  input.access = 0;
  input.standard = true;
  input.console = config_.input.console;
  OpenFile output = input;
  output.fd = config_.output.fd;
  output.access = 1;
  output.console = config_.output.console;
  OpenFile error = output;
  error.fd = 2;
  error.console = false;
  for (auto [handle, file] :
       {std::pair{Handle{0}, input}, std::pair{Handle{1}, output}, std::pair{Handle{2}, error}}) {
    // A negative descriptor leaves its DOS handle unopened.
    if (file.fd < 0) continue;
    handles_.EnterStandard(handle, file);
  }
  // This needs the handle table filled: handle 1 counts as held only if it was entered above and
  // its bytes don't go to the video model.
  stdoutHeld_ = handles_.Find(1) != nullptr && !videoOutput_;
}

HostDos::~HostDos() {
  stdout_.Flush();
  // Standard descriptors stay open because they belong to the process; the others are closed with
  // the machine.
  for (auto& [handle, file] : handles_) {
    if (!file.standard) ::close(file.fd);
  }
}

void HostDos::FlushOutput() {
  stdout_.Flush();
  if (config_.video != nullptr && config_.output.console) config_.video->Flush();
}

bool HostDos::StdoutFailed() {
  // Held bytes are written first, so a failure that only this write brings out is counted too.
  stdout_.Flush();
  return stdout_.failed();
}

void HostDos::ConsoleOut(std::uint8_t byte) {
  if (videoOutput_) {
    config_.video->Teletype(byte);
    return;
  }
  stdout_.Append(byte);
}

void HostDos::ConsoleOut(std::span<const std::uint8_t> bytes) {
  if (videoOutput_) {
    for (const std::uint8_t byte : bytes) config_.video->Teletype(byte);
    return;
  }
  stdout_.Append(bytes);
}

std::uint8_t HostDos::ConsoleIn() {
  // Held output, such as a prompt, has to appear before the read below can block.
  FlushOutput();
  if (config_.input.console && config_.keyboard != nullptr) {
    // Only the low byte of the key is handed on: a key of 1E61h comes back as 61h.
    return static_cast<std::uint8_t>(config_.keyboard->Take() & 0xFF);
  }
  std::uint8_t byte = 0x1A;  // end of the redirected input
  while (true) {
    const ssize_t n = ::read(config_.input.fd, &byte, 1);
    // A signal can interrupt the read before a byte arrives. A divide signal is taken up here,
    // then the read is made again.
    if (n < 0 && errno == EINTR) {
      TakeDivideSignal();
      continue;
    }
    // End of input and a failed read look the same to the caller: both give 1Ah.
    if (n != 1) byte = 0x1A;
    return byte;
  }
}

void HostDos::DirectOutput(std::uint8_t byte) {
  TakeDivideSignal();
  ConsoleOut(byte);
}

std::uint8_t HostDos::FlushAndInput(std::uint8_t function) {
  TakeDivideSignal();
  index_.ForgetStepStamps();  // the user may change the disk meanwhile
  // Only keys typed ahead are dropped; bytes waiting in a redirected input stay to be read.
  if (config_.input.console && config_.keyboard != nullptr) config_.keyboard->DiscardTypeAhead();
  std::uint8_t result = 0;
  switch (function) {
    case 0x01:
      result = ConsoleIn();
      ConsoleOut(result);
      break;
    case 0x07:
    case 0x08:
      result = ConsoleIn();
      break;
    default:
      break;
  }
  return result;
}

void HostDos::DiskReset() {
  FlushOutput();
  ::sync();
}

std::uint8_t HostDos::CurrentDrive() {
  return config_.currentDrive;
}

DosResult<std::string> HostDos::CurrentDirectory(std::uint8_t drive) {
  // The caller counts 0 as the current drive and 1 as A:, while the mounts count from 0 for A:, so
  // 3 becomes 2, which is C:.
  const auto letter = static_cast<std::uint8_t>(drive == 0 ? config_.currentDrive : drive - 1);
  const std::optional<std::string> directory = drives_.CurrentDirectory(letter);
  DosResult<std::string> result;
  // A directory longer than the limit is refused with the same error as a drive that has none, not
  // cut short.
  if (!directory || directory->size() > kCurrentDirectoryLimit) {
    result = Fail<std::string>(DosError::kInvalidDrive);
  } else {
    result = DosResult<std::string>::Ok(*directory);
  }
  return result;
}

void HostDos::SetTransferArea(std::span<std::uint8_t, kFindBufferSize> area) {
  searches_.SetTransferArea(area);
}

void HostDos::SetVector(std::uint8_t number, InterruptVector vector) {
  vectors_[number] = std::move(vector);
}

InterruptVector HostDos::GetVector(std::uint8_t number) {
  return vectors_[number];
}

DosVersion HostDos::Version() {
  return config_.version;
}

bool HostDos::GetBreakFlag() {
  return breakFlag_;
}

void HostDos::SetBreakFlag(bool on) {
  breakFlag_ = on;
}

DosResult<ResizeOutcome> HostDos::ResizeBlock(std::uint16_t paragraphs) {
  const DosResult<ResizeOutcome> result = memory_.Resize(paragraphs);
  // The arena reports its error only in the result, so it is recorded here for GetExtendedError to
  // describe.
  if (!result) failures_.SetLastError(result.error);
  return result;
}

void HostDos::Exit(std::uint8_t code) {
  // Ending through _exit runs no destructors, so held output must be written here or it is lost.
  // The screen is put back only after its own pending output is flushed.
  stdout_.Flush();
  if (config_.video != nullptr) {
    config_.video->Flush();
    config_.video->Restore();
  }
  // Should the hook be empty or come back, the _exit below still ends the process.
  if (config_.exit) config_.exit(code);
  ::_exit(code);
}

ExtendedError HostDos::GetExtendedError() {
  return DescribeExtendedError(failures_.lastError());
}

std::span<const std::string> HostDos::Environment() {
  return programEnvironment_;
}

}  // namespace morvalen::machine
