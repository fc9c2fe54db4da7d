// DOS services with faults on demand, for tests: in front of another Dos,
// it makes the Nth call of a chosen function fail with a chosen DOS error,
// come back with a short count, or meet a critical error that enters the
// handler on vector 24h; it can answer the Nth 4Ah call itself, and it can
// cap the number of files open at once.
// Every other call passes through unchanged.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/dos.h"
#include "machine/dos_function.h"
#include "machine/trace/trace_log.h"

namespace morvalen::machine {

class FaultyDos final : public Dos {
 public:
  // `vectors` (optional) is the table whose vector 24h a critical error
  // enters without a 35h call of its own; `trace` (optional) receives a line
  // for every call that a fault changed.
  explicit FaultyDos(Dos& inner, const VectorTable* vectors = nullptr, TraceLog* trace = nullptr);

  // Calls are counted per function from 1, from construction or Clear().
  // The `nth` call of `function` fails with `error`; 59h then reports
  // `extended` (by default the same code). With `andAfter`, every later
  // call fails as well.
  void FailNth(DosFunction function, int nth, DosError error,
               std::optional<DosError> extended = std::nullopt, bool andAfter = false);
  // The `nth` read or write moves only `count` bytes (at most the count
  // asked) and reports that count, without an error.
  void ShortCountNth(DosFunction function, int nth, std::uint16_t count);
  // The `nth` call of `function` meets critical error `code` on disk drive
  // `drive` (0 = A), or on the console device when `onDisk` is false. The
  // handler on vector 24h is entered; "retry" lets the call through, any
  // other answer (or no handler) fails it with error 83.
  void CriticalNth(DosFunction function, int nth, std::uint8_t code, std::uint8_t drive = 2,
                   bool onDisk = true);
  // The `nth` 4Ah call gets `answer` without reaching DOS: a success, or a
  // failure with its largest block (59h then reports the error).
  void AnswerResizeNth(int nth, DosResult<ResizeOutcome> answer);
  // At most `count` files open at once through this layer (the standard
  // handles not counted): a create or open beyond fails with error 4.
  void CapHandles(std::size_t count) { handleCap_ = count; }
  // From now on the environment block is `block`, a block of its own, in
  // place of the one DOS gave (as a block handed over anew).
  void HandEnvironment(std::vector<std::string> block) { environment_ = std::move(block); }
  // Forgets every fault and every count.
  void Clear();

  // How many calls of `function` have been made.
  int Calls(DosFunction function) const;
  std::size_t OpenFiles() const { return opened_.size(); }

  void DirectOutput(std::uint8_t byte) override { inner_.DirectOutput(byte); }
  std::uint8_t FlushAndInput(std::uint8_t function) override {
    return inner_.FlushAndInput(function);
  }
  void DiskReset() override { inner_.DiskReset(); }
  std::uint8_t CurrentDrive() override { return inner_.CurrentDrive(); }
  void SetTransferArea(std::span<std::uint8_t, kFindBufferSize> area) override {
    inner_.SetTransferArea(area);
  }
  void SetVector(std::uint8_t number, InterruptVector vector) override {
    inner_.SetVector(number, std::move(vector));
  }
  InterruptVector GetVector(std::uint8_t number) override { return inner_.GetVector(number); }
  DosVersion Version() override { return inner_.Version(); }
  bool GetBreakFlag() override { return inner_.GetBreakFlag(); }
  void SetBreakFlag(bool on) override { inner_.SetBreakFlag(on); }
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
  std::span<const std::string> Environment() override {
    return environment_ ? std::span<const std::string>(*environment_) : inner_.Environment();
  }
  bool StdoutFailed() override { return inner_.StdoutFailed(); }
  void BeginStep() override { inner_.BeginStep(); }
  void EndStep() override { inner_.EndStep(); }

 private:
  enum class Kind : std::uint8_t { kFail, kShortCount, kCritical, kResizeAnswer };
  struct Fault {
    DosFunction function;
    int nth = 1;
    bool andAfter = false;
    Kind kind = Kind::kFail;
    DosError error = DosError::kNone;
    DosError extended = DosError::kNone;
    std::uint16_t count = 0;
    std::uint8_t code = 0;
    std::uint8_t drive = 2;
    bool onDisk = true;
    DosResult<ResizeOutcome> resize{};
  };

  // Counts the call and gives the fault planned for it, if any.
  std::optional<Fault> Next(DosFunction function);
  // Runs `call` unless `fault` changes it; `what` names the call for the
  // trace.
  template <typename T, typename Call>
  DosResult<T> Apply(const std::optional<Fault>& fault, const std::string& what, Call call);
  template <typename T>
  DosResult<T> Injected(DosError error, DosError extended, const std::string& what);
  bool AtHandleCap() const { return handleCap_ && opened_.size() >= *handleCap_; }
  DosResult<Handle> NoteOpened(DosResult<Handle> result);
  void Trace(const std::string& line);

  Dos& inner_;
  const VectorTable* vectors_;
  TraceLog* trace_;
  std::vector<Fault> faults_;
  std::map<DosFunction, int> calls_;
  std::optional<std::size_t> handleCap_;
  std::set<Handle> opened_;
  std::optional<DosError> injected_;  // the last failure was ours: what 59h reports
  std::optional<std::vector<std::string>> environment_;  // HandEnvironment's block
};

}  // namespace morvalen::machine
