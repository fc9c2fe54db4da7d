/*
 * Puts a trace line beside each DOS call: most methods call inner_ first, build one line from the
 * arguments and the answer, give it to trace_ and return the answer unchanged. SetVector and Exit
 * write their line before the call. A call that leaves by an exception, as a critical-error
 * handler may, skips a line still to be written. The one state kept between calls is area_, which
 * SetTransferArea stores and FoundName reads after a successful FindFirst or FindNext.
 */
#include "machine/trace/tracing_dos.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace morvalen::machine {
namespace {

// The cast turns the enumerator into a plain number, shown in decimal: value 2 gives "CF error 2".
std::string ErrorText(DosError error) {
  return "CF error " + std::to_string(static_cast<unsigned>(error));
}

std::string ResultText(const DosStatus& result) {
  return result ? "ok" : ErrorText(result.error);
}

// Callers build `success` before this test, so they read result.value even for a failed call. That
// text is then dropped and only the error is shown.
template <typename T>
std::string ResultText(const DosResult<T>& result, const std::string& success) {
  return result ? success : ErrorText(result.error);
}

// Segment first, both padded to four digits: segment 1234h and offset 80D3h give "1234h:80D3h".
// The handler is not shown.
std::string VectorText(const InterruptVector& vector) {
  return TraceHex(vector.segment, 4) + ":" + TraceHex(vector.offset, 4);
}

}  // namespace

// Call this only after a search succeeded, since the area may otherwise hold an earlier name. The
// name is taken up to its terminating zero byte. The area belongs to the caller and must still
// exist at this point.
std::string TracingDos::FoundName() const {
  // area_ stays null until SetTransferArea has been called on this object; a search that succeeds
  // before then is traced as a plain "ok".
  if (area_ == nullptr) return "ok";
  return TraceQuote(reinterpret_cast<const char*>(area_ + kFindNameOffset));
}

// The console tests read the bytes back from these lines, as they do with the 0Ch, 3Fh and 40h
// lines, so a change of wording here reaches them too.
void TracingDos::DirectOutput(std::uint8_t byte) {
  inner_.DirectOutput(byte);
  trace_.Line("06h output " + TraceHex(byte, 2) + " -> ok");
}

std::uint8_t TracingDos::FlushAndInput(std::uint8_t function) {
  const std::uint8_t result = inner_.FlushAndInput(function);
  trace_.Line("0Ch flush type-ahead, then " + TraceHex(function, 2) + " -> " + TraceHex(result, 2));
  return result;
}

void TracingDos::DiskReset() {
  inner_.DiskReset();
  trace_.Line("0Dh disk reset -> ok");
}

std::uint8_t TracingDos::CurrentDrive() {
  const std::uint8_t drive = inner_.CurrentDrive();
  // to_string shows the byte as a number, and the sum with 'A' is an int that must be cast back to
  // a character: drive 2 gives "2 (C:)".
  trace_.Line("19h current drive -> " + std::to_string(drive) + " (" +
              static_cast<char>('A' + drive) + ":)");
  return drive;
}

void TracingDos::SetTransferArea(std::span<std::uint8_t, kFindBufferSize> area) {
  // Only the pointer is kept, so that FoundName can look at what later searches write there.
  area_ = area.data();
  inner_.SetTransferArea(area);
  trace_.Line("1Ah set transfer area -> ok");
}

void TracingDos::SetVector(std::uint8_t number, InterruptVector vector) {
  // Written ahead of the call because the call moves from `vector`. No status comes back, so "ok"
  // can be written in advance.
  trace_.Line("25h set vector " + TraceHex(number, 2) + " to " + VectorText(vector) + " -> ok");
  inner_.SetVector(number, std::move(vector));
}

InterruptVector TracingDos::GetVector(std::uint8_t number) {
  InterruptVector vector = inner_.GetVector(number);
  trace_.Line("35h get vector " + TraceHex(number, 2) + " -> " + VectorText(vector));
  return vector;
}

DosVersion TracingDos::Version() {
  const DosVersion version = inner_.Version();
  char text[16];
  // The minor number is padded to two digits: major 3 and minor 30 give "3.30", major 5 and minor
  // 0 give "5.00". snprintf never writes past the 16 bytes.
  std::snprintf(text, sizeof text, "%u.%02u", version.major, version.minor);
  trace_.Line(std::string("30h version -> ") + text);
  return version;
}

bool TracingDos::GetBreakFlag() {
  const bool on = inner_.GetBreakFlag();
  trace_.Line(std::string("33h get break -> ") + (on ? "on" : "off"));
  return on;
}

void TracingDos::SetBreakFlag(bool on) {
  inner_.SetBreakFlag(on);
  trace_.Line(std::string("33h set break ") + (on ? "on" : "off") + " -> ok");
}

DosResult<Handle> TracingDos::Create(std::string_view path, std::uint16_t attribute) {
  const DosResult<Handle> result = inner_.Create(path, attribute);
  trace_.Line("3Ch create " + TraceQuote(path) + " attribute=" + TraceHex(attribute, 2) + " -> " +
              ResultText(result, "handle " + std::to_string(result.value)));
  return result;
}

DosResult<Handle> TracingDos::Open(std::string_view path, std::uint8_t openMode) {
  const DosResult<Handle> result = inner_.Open(path, openMode);
  trace_.Line("3Dh open " + TraceQuote(path) + " mode=" + TraceHex(openMode, 2) + " -> " +
              ResultText(result, "handle " + std::to_string(result.value)));
  return result;
}

DosStatus TracingDos::Close(Handle handle) {
  const DosStatus result = inner_.Close(handle);
  trace_.Line("3Eh close handle=" + std::to_string(handle) + " -> " + ResultText(result));
  return result;
}

DosResult<std::uint16_t> TracingDos::Read(Handle handle, std::span<std::uint8_t> buffer) {
  const DosResult<std::uint16_t> result = inner_.Read(handle, buffer);
  // `count` is the size asked for and the number after the arrow is what arrived, which shows a
  // short read. The data are not traced.
  trace_.Line("3Fh read handle=" + std::to_string(handle) +
              " count=" + std::to_string(buffer.size()) + " -> " +
              ResultText(result, std::to_string(result.value) + " bytes"));
  return result;
}

DosResult<std::uint16_t> TracingDos::Write(Handle handle, std::span<const std::uint8_t> bytes) {
  const DosResult<std::uint16_t> result = inner_.Write(handle, bytes);
  std::string line =
      "40h write handle=" + std::to_string(handle) + " count=" + std::to_string(bytes.size());
  // Handles 1 and 2 are standard output and standard error, where the text helps to follow a run.
  // TraceBytes shows at most 16 bytes by default, so a write of 40 has count=40 and a cut text.
  // Writes to other handles show the count alone.
  if (handle == 1 || handle == 2) {
    line += ' ';
    line += TraceBytes(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  trace_.Line(line + " -> " + ResultText(result, std::to_string(result.value) + " bytes"));
  return result;
}

DosStatus TracingDos::Delete(std::string_view path) {
  const DosStatus result = inner_.Delete(path);
  trace_.Line("41h delete " + TraceQuote(path) + " -> " + ResultText(result));
  return result;
}

DosResult<std::uint32_t> TracingDos::Seek(Handle handle, SeekMethod method, std::int32_t offset) {
  const DosResult<std::uint32_t> result = inner_.Seek(handle, method, offset);
  // An offset from the start is shown unsigned, as the 32-bit position it stands for: -1 appears
  // as 4294967295. The other methods move either way and keep the sign, so -1 stays -1.
  const std::string shown = method == SeekMethod::kFromStart
                                ? std::to_string(static_cast<std::uint32_t>(offset))
                                : std::to_string(offset);
  trace_.Line("42h seek handle=" + std::to_string(handle) +
              " method=" + std::to_string(static_cast<unsigned>(method)) + " offset=" + shown +
              " -> " + ResultText(result, "position " + std::to_string(result.value)));
  return result;
}

DosResult<std::uint16_t> TracingDos::GetDeviceInfo(Handle handle) {
  const DosResult<std::uint16_t> result = inner_.GetDeviceInfo(handle);
  trace_.Line("4400h get device info handle=" + std::to_string(handle) + " -> " +
              ResultText(result, TraceHex(result.value, 4)));
  return result;
}

DosStatus TracingDos::SetDeviceInfo(Handle handle, std::uint16_t info) {
  const DosStatus result = inner_.SetDeviceInfo(handle, info);
  trace_.Line("4401h set device info handle=" + std::to_string(handle) +
              " info=" + TraceHex(info, 4) + " -> " + ResultText(result));
  return result;
}

DosResult<std::string> TracingDos::CurrentDirectory(std::uint8_t drive) {
  const DosResult<std::string> result = inner_.CurrentDirectory(drive);
  trace_.Line("47h current directory drive=" + std::to_string(drive) + " -> " +
              (result ? TraceQuote(result.value) : ErrorText(result.error)));
  return result;
}

DosResult<ResizeOutcome> TracingDos::ResizeBlock(std::uint16_t paragraphs) {
  const DosResult<ResizeOutcome> result = inner_.ResizeBlock(paragraphs);
  // Here the value matters on failure: it carries the largest size possible, so error 8 with 2000h
  // paragraphs gives "CF error 8 largest=2000h".
  trace_.Line(
      "4Ah resize block paragraphs=" + TraceHex(paragraphs, 4) + " -> " +
      (result ? "ok" : ErrorText(result.error) + " largest=" + TraceHex(result.value.largest, 4)));
  return result;
}

void TracingDos::Exit(std::uint8_t code) {
  // The line has to come first, since nothing after the inner call is expected to run. It has no
  // arrow because there is no result.
  trace_.Line("4Ch exit code=" + TraceHex(code, 2));
  inner_.Exit(code);
  // Keeps the [[noreturn]] promise even if the inner call came back; returning from here would be
  // undefined behaviour.
  std::abort();  // Exit does not come back
}

DosStatus TracingDos::FindFirst(std::string_view pattern, std::uint16_t attributes) {
  const DosStatus result = inner_.FindFirst(pattern, attributes);
  // FoundName runs after the inner call, which fills the transfer area, and only on success.
  trace_.Line("4Eh find first " + TraceQuote(pattern) + " attributes=" + TraceHex(attributes, 2) +
              " -> " + (result ? FoundName() : ErrorText(result.error)));
  return result;
}

DosStatus TracingDos::FindNext() {
  const DosStatus result = inner_.FindNext();
  trace_.Line("4Fh find next -> " + (result ? FoundName() : ErrorText(result.error)));
  return result;
}

ExtendedError TracingDos::GetExtendedError() {
  const ExtendedError error = inner_.GetExtendedError();
  // All four parts are shown in decimal, the error number after a cast from its enumeration.
  trace_.Line("59h extended error -> error " + std::to_string(static_cast<unsigned>(error.error)) +
              " class " + std::to_string(error.errorClass) + " action " +
              std::to_string(error.action) + " locus " + std::to_string(error.locus));
  return error;
}

}  // namespace morvalen::machine
