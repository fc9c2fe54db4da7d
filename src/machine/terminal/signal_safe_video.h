// The terminal's screen as the signal handlers can reach it: every call
// runs in a signal section, and every change is drawn into the pending
// output before the call returns, so a signal that ends the process finds
// all the program's screen output ready to be written.
#pragma once

#include <cstdint>
#include <span>

#include "machine/process/process.h"
#include "machine/terminal/terminal_video.h"
#include "machine/video.h"

namespace morvalen::machine {

class SignalSafeVideo final : public Video {
 public:
  explicit SignalSafeVideo(TerminalVideo& inner) : inner_(inner) {}

  std::uint8_t Columns() const override { return inner_.Columns(); }
  std::uint8_t Rows() const override { return inner_.Rows(); }

  void StoreCells(ScreenPosition at, std::span<const std::uint8_t> glyphs,
                  std::uint8_t attribute) override {
    const SignalSection section;
    inner_.StoreCells(at, glyphs, attribute);
    inner_.Render();
  }
  Cell CellAt(ScreenPosition at) const override { return inner_.CellAt(at); }
  ScreenPosition BiosCursor() const override { return inner_.BiosCursor(); }
  void SetBiosCursor(ScreenPosition at) override {
    const SignalSection section;
    inner_.SetBiosCursor(at);
  }
  void SetCursorShape(std::uint16_t shape) override {
    const SignalSection section;
    inner_.SetCursorShape(shape);
  }
  std::uint16_t CursorShape() const override { return inner_.CursorShape(); }
  void SetCursorPosition(ScreenPosition at) override {
    const SignalSection section;
    inner_.SetCursorPosition(at);
  }
  void ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                std::uint8_t attribute) override {
    const SignalSection section;
    inner_.ScrollUp(top, bottom, lines, attribute);
    inner_.Render();
  }
  void WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) override {
    const SignalSection section;
    inner_.WriteRepeated(glyph, attribute, count);
    inner_.Render();
  }
  void Teletype(std::uint8_t byte) override {
    const SignalSection section;
    inner_.Teletype(byte);
    inner_.Render();
  }
  void Flush() override {
    const SignalSection section;
    inner_.Flush();
  }
  void Restore() override {
    const SignalSection section;
    inner_.Restore();
  }

 private:
  TerminalVideo& inner_;
};

}  // namespace morvalen::machine
