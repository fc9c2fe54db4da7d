// DOS services that write a trace line for each call they pass on: the
// function, its inputs and its result, such as
//   3Dh open "C:\TMP\_T001.TMP" mode=02h -> CF error 2
// Every call goes on to the DOS beneath unchanged.
//
// Put in front of DOS only while a trace is on.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "machine/dos.h"
#include "machine/trace/trace_log.h"

namespace morvalen::machine {

class TracingDos final : public Dos {
 public:
  TracingDos(Dos& inner, TraceLog& trace) : inner_(inner), trace_(trace) {}

  void DirectOutput(std::uint8_t byte) override;
  std::uint8_t FlushAndInput(std::uint8_t function) override;
  void DiskReset() override;
  std::uint8_t CurrentDrive() override;
  void SetTransferArea(std::span<std::uint8_t, kFindBufferSize> area) override;
  void SetVector(std::uint8_t number, InterruptVector vector) override;
  InterruptVector GetVector(std::uint8_t number) override;
  DosVersion Version() override;
  bool GetBreakFlag() override;
  void SetBreakFlag(bool on) override;
  DosResult<Handle> Create(std::string_view path, std::uint16_t attribute) override;
  DosResult<Handle> Open(std::string_view path, std::uint8_t openMode) override;
  DosStatus Close(Handle handle) override;
  DosResult<std::uint16_t> Read(Handle handle, std::span<std::uint8_t> buffer) override;
  DosResult<std::uint16_t> Write(Handle handle, std::span<const std::uint8_t> bytes) override;
  DosStatus Delete(std::string_view path) override;
  DosResult<std::uint32_t> Seek(Handle handle, SeekMethod method, std::int32_t offset) override;
  DosResult<std::uint16_t> GetDeviceInfo(Handle handle) override;
  DosStatus SetDeviceInfo(Handle handle, std::uint16_t info) override;
  DosResult<std::string> CurrentDirectory(std::uint8_t drive) override;
  DosResult<ResizeOutcome> ResizeBlock(std::uint16_t paragraphs) override;
  [[noreturn]] void Exit(std::uint8_t code) override;
  DosStatus FindFirst(std::string_view pattern, std::uint16_t attributes) override;
  DosStatus FindNext() override;
  ExtendedError GetExtendedError() override;
  std::span<const std::string> Environment() override { return inner_.Environment(); }
  bool StdoutFailed() override { return inner_.StdoutFailed(); }
  void BeginStep() override { inner_.BeginStep(); }
  void EndStep() override { inner_.EndStep(); }

 private:
  // What a search that succeeded put in the transfer area: the name found.
  std::string FoundName() const;

  Dos& inner_;
  TraceLog& trace_;
  const std::uint8_t* area_ = nullptr;  // the transfer area set last
};

}  // namespace morvalen::machine
