// A machine for whole runs of start-up and termination without a disk: the
// bare DOS of the text tests, with a DOS version, a memory block of a given
// size, standard handles that are the console or redirected, the key waits
// of DOS 0Ch recorded, and the in-memory screen and scripted keyboard.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "machine/memory_video.h"
#include "machine/scripted_keyboard.h"
#include "support/bare_machine.h"

namespace morvalen::testing {

class FrameDos : public BareDos {
 public:
  machine::DosVersion version{5, 0};
  std::uint16_t blockLimit = 0x9000;  // paragraphs DOS can give the program
  std::uint16_t blockSize = 0x9000;
  bool stdinConsole = true;
  bool stdoutConsole = true;
  // Outcomes of the 4Ah requests, in order, instead of the block model.
  std::vector<machine::DosResult<machine::ResizeOutcome>> resizeScript;
  std::vector<std::uint16_t> resizeRequests;
  std::vector<std::uint8_t> keyWaits;  // AL of every 0Ch call
  std::size_t outputAtFirstKeyWait = 0;
  std::string stdinBytes;  // standard input when it is redirected

  machine::DosResult<std::uint16_t> Read(machine::Handle handle,
                                         std::span<std::uint8_t> buffer) override {
    std::uint16_t count = 0;
    if (handle == 0) {
      while (count < buffer.size() && !stdinBytes.empty()) {
        buffer[count++] = static_cast<std::uint8_t>(stdinBytes.front());
        stdinBytes.erase(stdinBytes.begin());
      }
    }
    return machine::DosResult<std::uint16_t>::Ok(count);
  }

  machine::DosVersion Version() override { return version; }
  machine::DosResult<machine::ResizeOutcome> ResizeBlock(std::uint16_t paragraphs) override {
    resizeRequests.push_back(paragraphs);
    if (!resizeScript.empty()) {
      auto outcome = resizeScript.front();
      resizeScript.erase(resizeScript.begin());
      return outcome;
    }
    if (paragraphs > blockLimit) {
      return {true, machine::DosError::kNotEnoughMemory, machine::ResizeOutcome{blockLimit}};
    }
    blockSize = paragraphs;
    return machine::DosResult<machine::ResizeOutcome>::Ok({});
  }
  machine::DosResult<std::uint16_t> GetDeviceInfo(machine::Handle handle) override {
    const bool console = handle == 0 ? stdinConsole : stdoutConsole;
    return machine::DosResult<std::uint16_t>::Ok(console ? 0x80D3 : 0x0000);
  }
  std::uint8_t FlushAndInput(std::uint8_t function) override {
    if (keyWaits.empty()) outputAtFirstKeyWait = output.size();
    keyWaits.push_back(function);
    return function == 0x07 ? 'k' : 0;
  }
};

class FrameMachine : public machine::Machine {
 public:
  FrameMachine() {
    for (std::size_t i = 0; i < dos_.vectors.size(); ++i) {
      dos_.vectors[i] = machine::InterruptVector{0xF000, static_cast<std::uint16_t>(0x100 + i), {}};
    }
    dos_.breakFlag = true;
    initialVectors_ = dos_.vectors;
  }
  FrameDos& frameDos() { return dos_; }
  machine::ScriptedKeyboard& keys() { return keyboard_; }
  machine::MemoryVideo& screen() { return video_; }
  machine::Dos& dos() override { return dos_; }
  machine::Video& video() override { return video_; }
  machine::Keyboard& keyboard() override { return keyboard_; }
  machine::BiosData& bios() override { return bios_; }

  // The vectors whose address differs from the one found at the start.
  std::vector<int> ChangedVectors() const {
    std::vector<int> changed;
    for (std::size_t i = 0; i < initialVectors_.size(); ++i) {
      if (!dos_.vectors[i].SameAddress(initialVectors_[i])) changed.push_back(static_cast<int>(i));
    }
    return changed;
  }

 private:
  FrameDos dos_;
  machine::MemoryVideo video_;
  machine::ScriptedKeyboard keyboard_;
  machine::BiosData bios_;
  machine::VectorTable initialVectors_;
};

}  // namespace morvalen::testing
