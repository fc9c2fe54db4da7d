// A screen that writes a trace line for each BIOS video service it is asked
// for (interrupt 10h: 01h cursor shape, 02h cursor position, 06h scroll up,
// 09h repeated glyph, 0Eh teletype) and passes every call on to the screen
// beneath. Stores into display memory and into the BIOS cursor word are
// memory writes, not service calls: they and every read pass through
// untraced, as do the host's flush and restore.
//
// Put in front of the screen only while a trace is on.
#pragma once

#include <cstdint>
#include <span>

#include "machine/trace/trace_log.h"
#include "machine/video.h"

namespace morvalen::machine {

class TracingVideo final : public Video {
 public:
  TracingVideo(Video& inner, TraceLog& trace) : inner_(inner), trace_(trace) {}

  std::uint8_t Columns() const override { return inner_.Columns(); }
  std::uint8_t Rows() const override { return inner_.Rows(); }

  void StoreCells(ScreenPosition at, std::span<const std::uint8_t> glyphs,
                  std::uint8_t attribute) override {
    inner_.StoreCells(at, glyphs, attribute);
  }
  Cell CellAt(ScreenPosition at) const override { return inner_.CellAt(at); }

  ScreenPosition BiosCursor() const override { return inner_.BiosCursor(); }
  void SetBiosCursor(ScreenPosition at) override { inner_.SetBiosCursor(at); }

  void SetCursorShape(std::uint16_t shape) override;
  std::uint16_t CursorShape() const override { return inner_.CursorShape(); }
  void SetCursorPosition(ScreenPosition at) override;
  void ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                std::uint8_t attribute) override;
  void WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) override;
  void Teletype(std::uint8_t byte) override;

  void Flush() override { inner_.Flush(); }
  void Restore() override { inner_.Restore(); }

 private:
  Video& inner_;
  TraceLog& trace_;
};

}  // namespace morvalen::machine
