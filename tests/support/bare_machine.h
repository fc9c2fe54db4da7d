// A bare machine for tests of the text operations and the error report: a
// given environment block, standard output collected as bytes (DOS 06h and
// 40h on handle 1), a vector table, and an exit that throws BareExit so a
// test can see the end of a run. There is no disk: file services fail with
// "path not found". The screen and the keyboard do nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace morvalen::testing {

// Carries the exit code out of BareDos::Exit. It does not derive from std::exception, so a handler
// for std::exception lets it pass and a test has to catch this type itself.
struct BareExit {
  std::uint8_t code;
};

// Keeps the state that a test prepares or inspects in public fields, and gives fixed answers for
// the rest. Calls do not depend on each other except through these fields.
class BareDos : public machine::Dos {
 public:
  std::vector<std::string> environment;
  std::string output;  // bytes written to standard output
  // SetVector and GetVector work on this table, so a test can install a handler here directly or
  // look at one that the program installed.
  machine::VectorTable vectors;
  bool breakFlag = false;
  // Runs when the process is about to end; a test may raise from it to stand
  // for an error met while termination closes the files.
  std::function<void()> beforeExit;

  void DirectOutput(std::uint8_t byte) override { output.push_back(static_cast<char>(byte)); }
  // Answers with a carriage return whatever the input function, so a prompt ends at once and no
  // test waits for a key.
  std::uint8_t FlushAndInput(std::uint8_t) override { return 0x0D; }
  void DiskReset() override {}
  // Drives count from 0 for A, so 2 is drive C.
  std::uint8_t CurrentDrive() override { return 2; }
  void SetTransferArea(std::span<std::uint8_t, machine::kFindBufferSize>) override {}
  void SetVector(std::uint8_t number, machine::InterruptVector vector) override {
    vectors[number] = std::move(vector);
  }
  machine::InterruptVector GetVector(std::uint8_t number) override { return vectors[number]; }
  machine::DosVersion Version() override { return {5, 0}; }
  bool GetBreakFlag() override { return breakFlag; }
  void SetBreakFlag(bool on) override { breakFlag = on; }
  machine::DosResult<machine::Handle> Create(std::string_view, std::uint16_t) override {
    return machine::DosResult<machine::Handle>::Fail(machine::DosError::kPathNotFound);
  }
  machine::DosResult<machine::Handle> Open(std::string_view, std::uint8_t) override {
    return machine::DosResult<machine::Handle>::Fail(machine::DosError::kPathNotFound);
  }
  // Succeeds for any handle, although Create and Open give none out. Code that closes its standard
  // handles therefore meets no error.
  machine::DosStatus Close(machine::Handle) override { return machine::DosOk(); }
  // A count of 0 without an error is how DOS reports the end of a file, so a reading loop stops at
  // its first call.
  machine::DosResult<std::uint16_t> Read(machine::Handle, std::span<std::uint8_t>) override {
    return machine::DosResult<std::uint16_t>::Ok(0);
  }
  machine::DosResult<std::uint16_t> Write(machine::Handle handle,
                                          std::span<const std::uint8_t> bytes) override {
    // Only handle 1 is collected. Bytes for other handles, such as 2 for standard error, are
    // dropped but still reported as written in full.
    if (handle == 1) output.append(bytes.begin(), bytes.end());
    // The count is 16 bits wide as in DOS, so a single write must stay at or below 65535 bytes for
    // the reported count to match.
    return machine::DosResult<std::uint16_t>::Ok(static_cast<std::uint16_t>(bytes.size()));
  }
  machine::DosStatus Delete(std::string_view) override {
    return machine::DosFail(machine::DosError::kPathNotFound);
  }
  machine::DosResult<std::uint32_t> Seek(machine::Handle, machine::SeekMethod,
                                         std::int32_t) override {
    return machine::DosResult<std::uint32_t>::Ok(0);
  }
  machine::DosResult<std::uint16_t> GetDeviceInfo(machine::Handle) override {
    return machine::DosResult<std::uint16_t>::Ok(0);  // a disk file: redirected
  }
  machine::DosStatus SetDeviceInfo(machine::Handle, std::uint16_t) override {
    return machine::DosOk();
  }
  machine::DosResult<std::string> CurrentDirectory(std::uint8_t) override {
    return machine::DosResult<std::string>::Ok("");
  }
  machine::DosResult<machine::ResizeOutcome> ResizeBlock(std::uint16_t) override {
    return machine::DosResult<machine::ResizeOutcome>::Fail(machine::DosError::kNotEnoughMemory);
  }
  [[noreturn]] void Exit(std::uint8_t code) override {
    // The hook is taken out of the field before it runs. If it throws and the program answers that
    // error by calling Exit again, the field is empty and the second call gets through to BareExit
    // instead of raising the same error once more.
    if (beforeExit) std::exchange(beforeExit, nullptr)();
    throw BareExit{code};
  }
  // A search reports that there are no files, so code that walks a directory takes its path for no
  // match.
  machine::DosStatus FindFirst(std::string_view, std::uint16_t) override {
    return machine::DosFail(machine::DosError::kNoMoreFiles);
  }
  machine::DosStatus FindNext() override {
    return machine::DosFail(machine::DosError::kNoMoreFiles);
  }
  machine::ExtendedError GetExtendedError() override { return {}; }
  // The span points into the field itself, so a test must not add or remove entries while the
  // program still holds it.
  std::span<const std::string> Environment() override { return environment; }
};

// Draws nothing, but remembers the cursor and its shape, so code that saves and later restores
// them reads back what it set.
class BareVideo : public machine::Video {
 public:
  std::uint8_t Columns() const override { return 80; }
  std::uint8_t Rows() const override { return 25; }
  void StoreCells(machine::ScreenPosition, std::span<const std::uint8_t>, std::uint8_t) override {}
  machine::Cell CellAt(machine::ScreenPosition) const override { return {}; }
  machine::ScreenPosition BiosCursor() const override { return cursor_; }
  void SetBiosCursor(machine::ScreenPosition at) override { cursor_ = at; }
  void SetCursorShape(std::uint16_t shape) override { shape_ = shape; }
  std::uint16_t CursorShape() const override { return shape_; }
  // Both ways of moving the cursor write the same field, so BiosCursor reports the latest of
  // either.
  void SetCursorPosition(machine::ScreenPosition at) override { cursor_ = at; }
  void ScrollUp(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) override {}
  void WriteRepeated(std::uint8_t, std::uint8_t, std::uint16_t) override {}
  void Teletype(std::uint8_t) override {}
  // Stays at the last of the 25 rows, column 0, wherever the cursor has been moved since.
  machine::ScreenPosition StartPosition() override { return {24, 0}; }
  void Flush() override {}
  void Restore() override {}

 private:
  machine::ScreenPosition cursor_{24, 0};
  std::uint16_t shape_ = machine::kCursorNormal;
};

class BareKeyboard : public machine::Keyboard {
 public:
  // Enter is waiting at each poll and Take does not use it up. A loop that takes keys until Peek
  // finds none would not end on this keyboard.
  std::optional<std::uint16_t> Peek() override { return 0x1C0D; }
  std::uint16_t Take() override { return 0x1C0D; }
  void DiscardTypeAhead() override {}
};

class BareMachine : public machine::Machine {
 public:
  BareMachine() = default;
  // Each string is one entry of the environment block. The strings are copied, so the list may be
  // a temporary.
  explicit BareMachine(std::initializer_list<std::string> environment) {
    dos_.environment.assign(environment);
  }
  // Gives the same object as dos(), but by its own type, so a test can reach the collected output,
  // the vectors and the exit hook.
  BareDos& bare() { return dos_; }
  machine::Dos& dos() override { return dos_; }
  machine::Video& video() override { return video_; }
  machine::Keyboard& keyboard() override { return keyboard_; }
  machine::BiosData& bios() override { return bios_; }

 private:
  // The machine owns its devices by value, so references to them hold for as long as the machine
  // lives.
  BareDos dos_;
  BareVideo video_;
  BareKeyboard keyboard_;
  machine::BiosData bios_;
};

}  // namespace morvalen::testing
