/*
 * Stands in front of another Dos and changes chosen calls on their way through. A service names
 * its call for the trace, asks Next to count it and find a planned fault, and lets Apply make up a
 * failure, enter the critical error handler or run the wrapped call. Read, Write and ResizeBlock
 * first handle the fault kinds that Apply does not act on. The code of a made-up failure stays in
 * injected_ for GetExtendedError until Apply sees a failure of the wrapped DOS itself. Handles
 * opened and closed here are tracked for the cap on open files.
 */
#include "support/faulty_dos.h"

#include <algorithm>
#include <cstdlib>

#include "machine/disk/critical_error_dispatch.h"
#include "machine/disk/host_errors.h"

namespace morvalen::machine {
namespace {

std::string ErrorText(DosError error) {
  return "CF error " + std::to_string(static_cast<unsigned>(error));
}

}  // namespace

// Nothing is owned: the wrapped DOS, the table and the log must outlive this object.
FaultyDos::FaultyDos(Dos& inner, const VectorTable* vectors, TraceLog* trace)
    : inner_(inner), vectors_(vectors), trace_(trace) {}

// With nth 2 and andAfter set, call 1 goes through and calls 2, 3 and onward fail.
void FaultyDos::FailNth(DosFunction function, int nth, DosError error,
                        std::optional<DosError> extended, bool andAfter) {
  Fault fault{function};
  fault.nth = nth;
  fault.andAfter = andAfter;
  fault.kind = Kind::kFail;
  fault.error = error;
  // Without a code of its own, 59h reports the same error that the call returned.
  fault.extended = extended.value_or(error);
  faults_.push_back(fault);
}

void FaultyDos::ShortCountNth(DosFunction function, int nth, std::uint16_t count) {
  Fault fault{function};
  fault.nth = nth;
  fault.kind = Kind::kShortCount;
  fault.count = count;
  faults_.push_back(fault);
}

void FaultyDos::CriticalNth(DosFunction function, int nth, std::uint8_t code, std::uint8_t drive,
                            bool onDisk) {
  Fault fault{function};
  fault.nth = nth;
  fault.kind = Kind::kCritical;
  fault.code = code;
  fault.drive = drive;
  fault.onDisk = onDisk;
  faults_.push_back(fault);
}

void FaultyDos::AnswerResizeNth(int nth, DosResult<ResizeOutcome> answer) {
  Fault fault{DosFunction::kResizeBlock};
  fault.nth = nth;
  fault.kind = Kind::kResizeAnswer;
  fault.resize = answer;
  faults_.push_back(fault);
}

// The set of open handles is kept, because the files themselves are still open in the wrapped DOS.
// An environment block handed over earlier stays as well.
void FaultyDos::Clear() {
  faults_.clear();
  calls_.clear();
  handleCap_.reset();
  injected_.reset();
}

// Looks the function up without adding an entry, and gives 0 for one not called yet. Services that
// the header forwards directly do not pass through Next and add no count.
int FaultyDos::Calls(DosFunction function) const {
  const auto found = calls_.find(function);
  return found == calls_.end() ? 0 : found->second;
}

std::optional<FaultyDos::Fault> FaultyDos::Next(DosFunction function) {
  // A new entry starts at 0, so the first call gets number 1. Counting comes before the search, so
  // calls that fail by plan count too.
  const int call = ++calls_[function];
  // The first match in the order of planning wins, and a fault stays in the list after use. The
  // result is a copy, so it remains valid if a critical error handler plans or clears faults while
  // the call is under way.
  for (const Fault& fault : faults_) {
    if (fault.function != function) continue;
    if (call == fault.nth || (fault.andAfter && call > fault.nth)) return fault;
  }
  return std::nullopt;
}

void FaultyDos::Trace(const std::string& line) {
  if (trace_ != nullptr && trace_->enabled()) trace_->Line(line);
}

// The caller sees error as the result of the call, while extended is only kept for a later 59h.
// The two may differ, as when DOS gives an old code first and a finer one on request.
template <typename T>
DosResult<T> FaultyDos::Injected(DosError error, DosError extended, const std::string& what) {
  injected_ = extended;
  Trace(what + " -> " + ErrorText(error) + " (injected)");
  return DosResult<T>::Fail(error);
}

// A fault of a kind not handled here, such as a short count planned for a seek, changes nothing
// and the call runs normally.
template <typename T, typename Call>
DosResult<T> FaultyDos::Apply(const std::optional<Fault>& fault, const std::string& what,
                              Call call) {
  if (fault && fault->kind == Kind::kFail) return Injected<T>(fault->error, fault->extended, what);
  if (fault && fault->kind == Kind::kCritical) {
    const CriticalError critical = fault->onDisk ? DiskCriticalError(fault->code, fault->drive)
                                                 : ConsoleCriticalError(fault->code);
    // Extended errors for critical errors start at 19, so code 2 becomes error 21. It is set
    // before the handler is entered, so that a handler asking for 59h through this layer already
    // gets it.
    injected_ = static_cast<DosError>(19 + fault->code);
    Trace("24h critical error code=" + TraceHex(fault->code, 2) +
          (fault->onDisk ? std::string(" drive ") + static_cast<char>('A' + fault->drive) + ":"
                         : " device " + critical.deviceName) +
          " (injected)");
    // Reading the table directly keeps a 35h call out of the wrapped DOS. The vector is copied, so
    // the handler may replace the entry while it runs.
    const InterruptVector vector = vectors_ != nullptr ? (*vectors_)[0x24] : inner_.GetVector(0x24);
    const std::optional<CriticalAction> action = EnterCriticalHandler(vector, critical);
    // An empty result, when no handler answered, also differs from retry and so fails the call.
    // The failure replaces the code set above with error 83. After a retry the wrapped call runs
    // below, and the handler is not entered again for this call.
    if (action != CriticalAction::kRetry) {
      return Injected<T>(DosError::kFailOnInt24, DosError::kFailOnInt24, what);
    }
  }
  DosResult<T> result = call();
  // From here on the wrapped DOS knows the latest error. A success leaves the kept code alone, so
  // a program can close a file first and still ask why the call before it failed.
  if (!result) injected_.reset();
  return result;
}

// Failed results pass through unrecorded, so calls refused by a fault or by the cap do not take up
// a place.
DosResult<Handle> FaultyDos::NoteOpened(DosResult<Handle> result) {
  if (result) opened_.insert(result.value);
  return result;
}

DosResult<Handle> FaultyDos::Create(std::string_view path, std::uint16_t attribute) {
  const std::string what =
      "3Ch create " + TraceQuote(path) + " attribute=" + TraceHex(attribute, 2);
  const auto fault = Next(DosFunction::kCreate);
  // A planned fault goes before the cap, and a call refused by the cap has already been counted.
  // With a cap of 2 and two files open, the third create fails here and no file is made.
  if (!fault && AtHandleCap()) {
    return Injected<Handle>(DosError::kTooManyOpenFiles, DosError::kTooManyOpenFiles, what);
  }
  return NoteOpened(Apply<Handle>(fault, what, [&] { return inner_.Create(path, attribute); }));
}

DosResult<Handle> FaultyDos::Open(std::string_view path, std::uint8_t openMode) {
  const std::string what = "3Dh open " + TraceQuote(path) + " mode=" + TraceHex(openMode, 2);
  const auto fault = Next(DosFunction::kOpen);
  if (!fault && AtHandleCap()) {
    return Injected<Handle>(DosError::kTooManyOpenFiles, DosError::kTooManyOpenFiles, what);
  }
  return NoteOpened(Apply<Handle>(fault, what, [&] { return inner_.Open(path, openMode); }));
}

DosStatus FaultyDos::Close(Handle handle) {
  const std::string what = "3Eh close handle=" + std::to_string(handle);
  const DosStatus result =
      Apply<Nothing>(Next(DosFunction::kClose), what, [&] { return inner_.Close(handle); });
  // A close that failed, by plan or for real, leaves the handle counted, since the file is still
  // open. Closing a handle that was not opened here, such as a standard one, removes nothing.
  if (result) opened_.erase(handle);
  return result;
}

DosResult<std::uint16_t> FaultyDos::Read(Handle handle, std::span<std::uint8_t> buffer) {
  const std::string what =
      "3Fh read handle=" + std::to_string(handle) + " count=" + std::to_string(buffer.size());
  const auto fault = Next(DosFunction::kRead);
  if (fault && fault->kind == Kind::kShortCount) {
    // The count is limited to the buffer: 512 planned for a buffer of 128 reads 128. The wrapped
    // DOS does a real read of the shorter length, so the next read goes on right behind those
    // bytes, and near the end of the file it may report still fewer.
    const auto result =
        inner_.Read(handle, buffer.first(std::min<std::size_t>(fault->count, buffer.size())));
    if (result) Trace(what + " -> " + std::to_string(result.value) + " bytes (injected)");
    return result;
  }
  return Apply<std::uint16_t>(fault, what, [&] { return inner_.Read(handle, buffer); });
}

DosResult<std::uint16_t> FaultyDos::Write(Handle handle, std::span<const std::uint8_t> bytes) {
  const std::string what =
      "40h write handle=" + std::to_string(handle) + " count=" + std::to_string(bytes.size());
  const auto fault = Next(DosFunction::kWrite);
  if (fault && fault->kind == Kind::kShortCount) {
    const std::size_t count = std::min<std::size_t>(fault->count, bytes.size());
    // A short count of 0 writes nothing (a real write of 0 bytes would cut
    // the file).
    if (count == 0) {
      Trace(what + " -> 0 bytes (injected)");
      return DosResult<std::uint16_t>::Ok(0);
    }
    // Only the first bytes reach the file: 10 planned for a write of 100 puts 10 into it and
    // reports 10, which a caller has to notice by comparing the counts.
    const auto result = inner_.Write(handle, bytes.first(count));
    if (result) Trace(what + " -> " + std::to_string(result.value) + " bytes (injected)");
    return result;
  }
  return Apply<std::uint16_t>(fault, what, [&] { return inner_.Write(handle, bytes); });
}

DosStatus FaultyDos::Delete(std::string_view path) {
  return Apply<Nothing>(Next(DosFunction::kDelete), "41h delete " + TraceQuote(path),
                        [&] { return inner_.Delete(path); });
}

DosResult<std::uint32_t> FaultyDos::Seek(Handle handle, SeekMethod method, std::int32_t offset) {
  const std::string what = "42h seek handle=" + std::to_string(handle) +
                           " method=" + std::to_string(static_cast<unsigned>(method)) +
                           " offset=" + std::to_string(offset);
  return Apply<std::uint32_t>(Next(DosFunction::kSeek), what,
                              [&] { return inner_.Seek(handle, method, offset); });
}

DosResult<std::uint16_t> FaultyDos::GetDeviceInfo(Handle handle) {
  return Apply<std::uint16_t>(Next(DosFunction::kGetDeviceInfo),
                              "4400h get device info handle=" + std::to_string(handle),
                              [&] { return inner_.GetDeviceInfo(handle); });
}

DosStatus FaultyDos::SetDeviceInfo(Handle handle, std::uint16_t info) {
  return Apply<Nothing>(
      Next(DosFunction::kSetDeviceInfo),
      "4401h set device info handle=" + std::to_string(handle) + " info=" + TraceHex(info, 4),
      [&] { return inner_.SetDeviceInfo(handle, info); });
}

DosResult<std::string> FaultyDos::CurrentDirectory(std::uint8_t drive) {
  return Apply<std::string>(Next(DosFunction::kCurrentDirectory),
                            "47h current directory drive=" + std::to_string(drive),
                            [&] { return inner_.CurrentDirectory(drive); });
}

DosResult<ResizeOutcome> FaultyDos::ResizeBlock(std::uint16_t paragraphs) {
  const std::string what = "4Ah resize block paragraphs=" + TraceHex(paragraphs, 4);
  const auto fault = Next(DosFunction::kResizeBlock);
  // The answer is returned as planned and the block in the wrapped DOS keeps its size, even when
  // the answer is a success.
  if (fault && fault->kind == Kind::kResizeAnswer) {
    const DosResult<ResizeOutcome>& answer = fault->resize;
    if (answer) {
      Trace(what + " -> ok (injected)");
    } else {
      // Only a failure has a code for 59h to report, and only then does the trace show the largest
      // block.
      injected_ = answer.error;
      Trace(what + " -> " + ErrorText(answer.error) +
            " largest=" + TraceHex(answer.value.largest, 4) + " (injected)");
    }
    return answer;
  }
  return Apply<ResizeOutcome>(fault, what, [&] { return inner_.ResizeBlock(paragraphs); });
}

DosStatus FaultyDos::FindFirst(std::string_view pattern, std::uint16_t attributes) {
  return Apply<Nothing>(
      Next(DosFunction::kFindFirst),
      "4Eh find first " + TraceQuote(pattern) + " attributes=" + TraceHex(attributes, 2),
      [&] { return inner_.FindFirst(pattern, attributes); });
}

DosStatus FaultyDos::FindNext() {
  return Apply<Nothing>(Next(DosFunction::kFindNext), "4Fh find next",
                        [&] { return inner_.FindNext(); });
}

// An exit that leaves by an exception, as BareDos does, passes through here to the test. The abort
// keeps the promise not to return if the wrapped call should come back.
void FaultyDos::Exit(std::uint8_t code) {
  inner_.Exit(code);
  std::abort();  // Exit does not come back
}

ExtendedError FaultyDos::GetExtendedError() {
  // Asking does not clear the kept code, so repeated requests get the same answer. With no code
  // kept, the question goes to the wrapped DOS.
  if (!injected_) return inner_.GetExtendedError();
  const ExtendedError error = DescribeExtendedError(*injected_);
  Trace("59h extended error -> error " + std::to_string(static_cast<unsigned>(error.error)) +
        " class " + std::to_string(error.errorClass) + " action " + std::to_string(error.action) +
        " locus " + std::to_string(error.locus) + " (injected)");
  return error;
}

}  // namespace morvalen::machine
