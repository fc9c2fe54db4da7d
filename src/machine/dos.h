// The DOS services (software interrupt 21h) that the run-time calls, one
// member function per service. Every call gives back what DOS gives back: the
// carry flag with an error code, or success with the call's outputs.
//
// The run-time reaches DOS only through this interface. The host
// implementation (host_dos.h) maps each service onto POSIX; tests wrap it in
// a fault-injecting layer (the tests' FaultyDos).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "machine/vectors.h"

namespace morvalen::machine {

// DOS error codes (AX after a call with carry set) and extended error codes
// (function 59h). Other values may appear; these are the ones the run-time
// names.
enum class DosError : std::uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kArenaTrashed = 7,
  kNotEnoughMemory = 8,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kLockViolation = 33,
  kCannotMake = 82,
  kFailOnInt24 = 83,
};

// The outcome of one DOS call: carry clear and a value, or carry set and an
// error code.
//
// A small result fills one 64-bit register exactly: every byte up to the
// value is a member with a value (the byte after `carry` too; an empty value
// takes no room) and the whole is aligned to 8 bytes, so that the compiler
// builds the result in a register and hands it back there, rather than
// assemble it in memory around bytes of padding.
template <typename T>
struct alignas(8) DosResult {
  bool carry = false;
  std::uint8_t reserved = 0;
  DosError error = DosError::kNone;
  [[no_unique_address]] T value{};

  DosResult() = default;
  DosResult(bool c, DosError e, T v) : carry(c), error(e), value(std::move(v)) {}

  static DosResult Ok(T v) { return DosResult{false, DosError::kNone, std::move(v)}; }
  static DosResult Fail(DosError e) { return DosResult{true, e, T{}}; }
  explicit operator bool() const { return !carry; }
};

struct Nothing {};
using DosStatus = DosResult<Nothing>;

static_assert(sizeof(DosStatus) == 8 && sizeof(DosResult<std::uint16_t>) == 8 &&
                  sizeof(DosResult<std::uint32_t>) == 8,
              "a small DOS result fills one 64-bit register");

inline DosStatus DosOk() {
  return DosStatus::Ok(Nothing{});
}
inline DosStatus DosFail(DosError e) {
  return DosStatus::Fail(e);
}

using Handle = std::uint16_t;

// Function 42h origin.
enum class SeekMethod : std::uint8_t { kFromStart = 0, kFromCurrent = 1, kFromEnd = 2 };

// Function 30h.
struct DosVersion {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
};

// Function 59h (version 0).
struct ExtendedError {
  DosError error = DosError::kNone;
  std::uint8_t errorClass = 0;
  std::uint8_t action = 0;
  std::uint8_t locus = 0;
};

// Function 4Ah: on failure with error 8, `largest` holds the largest block
// size, in paragraphs, that DOS could give.
struct ResizeOutcome {
  std::uint16_t largest = 0;
};

// Device information word of function 4400h.
inline constexpr std::uint16_t kDeviceConsoleIn = 0x0001;
inline constexpr std::uint16_t kDeviceConsoleOut = 0x0002;
inline constexpr std::uint16_t kDeviceRaw = 0x0020;
inline constexpr std::uint16_t kDeviceIsChar = 0x0080;

// The 43-byte disk transfer area that 4Eh and 4Fh fill.
inline constexpr std::size_t kFindBufferSize = 43;
inline constexpr std::size_t kFindAttributeOffset = 0x15;
inline constexpr std::size_t kFindTimeOffset = 0x16;
inline constexpr std::size_t kFindDateOffset = 0x18;
inline constexpr std::size_t kFindSizeOffset = 0x1A;
inline constexpr std::size_t kFindNameOffset = 0x1E;

class Dos {
 public:
  virtual ~Dos() = default;

  // 06h: one byte to standard output, untranslated, no break check.
  virtual void DirectOutput(std::uint8_t byte) = 0;
  // 0Ch: discard typed-ahead keys, then run console input function `function`
  // (00h: nothing more; 07h: wait for one key, no echo, and return it).
  virtual std::uint8_t FlushAndInput(std::uint8_t function) = 0;
  // 0Dh.
  virtual void DiskReset() = 0;
  // 19h: 0 = A.
  virtual std::uint8_t CurrentDrive() = 0;
  // 1Ah: the buffer stays the transfer area until set again.
  virtual void SetTransferArea(std::span<std::uint8_t, kFindBufferSize> area) = 0;
  // 25h / 35h.
  virtual void SetVector(std::uint8_t number, InterruptVector vector) = 0;
  virtual InterruptVector GetVector(std::uint8_t number) = 0;
  // 30h.
  virtual DosVersion Version() = 0;
  // 33h subfunctions 00h and 01h.
  virtual bool GetBreakFlag() = 0;
  virtual void SetBreakFlag(bool on) = 0;
  // 3Ch: returns the new handle.
  virtual DosResult<Handle> Create(std::string_view path, std::uint16_t attribute) = 0;
  // 3Dh: open mode = access code (bits 0-2) | sharing mode (bits 4-6).
  virtual DosResult<Handle> Open(std::string_view path, std::uint8_t openMode) = 0;
  // 3Eh.
  virtual DosStatus Close(Handle handle) = 0;
  // 3Fh: returns the count read (0 at end of file).
  virtual DosResult<std::uint16_t> Read(Handle handle, std::span<std::uint8_t> buffer) = 0;
  // 40h: returns the count written; a count of 0 cuts the file at the pointer.
  virtual DosResult<std::uint16_t> Write(Handle handle, std::span<const std::uint8_t> bytes) = 0;
  // 41h.
  virtual DosStatus Delete(std::string_view path) = 0;
  // 42h: returns the new position.
  virtual DosResult<std::uint32_t> Seek(Handle handle, SeekMethod method, std::int32_t offset) = 0;
  // 4400h / 4401h.
  virtual DosResult<std::uint16_t> GetDeviceInfo(Handle handle) = 0;
  virtual DosStatus SetDeviceInfo(Handle handle, std::uint16_t info) = 0;
  // 47h: drive 0 = current, 1 = A. The directory without drive and leading
  // backslash; empty for the root.
  virtual DosResult<std::string> CurrentDirectory(std::uint8_t drive) = 0;
  // 4Ah: resize the program's memory block to `paragraphs`.
  virtual DosResult<ResizeOutcome> ResizeBlock(std::uint16_t paragraphs) = 0;
  // 4Ch: ends the process after the host terminal is put back.
  [[noreturn]] virtual void Exit(std::uint8_t code) = 0;
  // 4Eh / 4Fh: fill the transfer area set by 1Ah.
  virtual DosStatus FindFirst(std::string_view pattern, std::uint16_t attributes) = 0;
  virtual DosStatus FindNext() = 0;
  // 59h: about the last call that failed.
  virtual ExtendedError GetExtendedError() = 0;

  // The environment block the process received: its NAME=value entries in
  // order (the empty entry that ends the block is not included).
  virtual std::span<const std::string> Environment() = 0;

  // True once a write to standard output failed or came back short. A
  // layer that cannot lose output keeps the default.
  virtual bool StdoutFailed() { return false; }

  // The calls from BeginStep to the matching EndStep make one file
  // operation of the run-time (opening a file, deleting files). A layer may
  // let what it saw of the host's directories in one of them stand for the
  // rest of the operation; the calls and their results stay the same. Steps
  // may nest.
  virtual void BeginStep() {}
  virtual void EndStep() {}
};

// One operation's DOS calls, as a scope: the step ends however the
// operation does.
class DosStep {
 public:
  explicit DosStep(Dos& dos) : dos_(dos) { dos_.BeginStep(); }
  DosStep(const DosStep&) = delete;
  DosStep& operator=(const DosStep&) = delete;
  ~DosStep() { dos_.EndStep(); }

 private:
  Dos& dos_;
};

}  // namespace morvalen::machine
