// The screen as DOS console output reaches it: every call goes on to the
// in-memory screen, and the bytes written through the teletype are kept in
// order, so a test can see exactly what DOS wrote to a console handle.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "machine/terminal/memory_video.h"
#include "machine/video.h"

namespace morvalen::testing {

class TeletypeRecord final : public machine::Video {
 public:
  explicit TeletypeRecord(machine::MemoryVideo& screen) : screen_(screen) {}

  const std::string& bytes() const { return bytes_; }

  std::uint8_t Columns() const override { return screen_.Columns(); }
  std::uint8_t Rows() const override { return screen_.Rows(); }
  void StoreCells(machine::ScreenPosition at, std::span<const std::uint8_t> glyphs,
                  std::uint8_t attribute) override {
    screen_.StoreCells(at, glyphs, attribute);
  }
  machine::Cell CellAt(machine::ScreenPosition at) const override { return screen_.CellAt(at); }
  machine::ScreenPosition BiosCursor() const override { return screen_.BiosCursor(); }
  void SetBiosCursor(machine::ScreenPosition at) override { screen_.SetBiosCursor(at); }
  void SetCursorShape(std::uint16_t shape) override { screen_.SetCursorShape(shape); }
  std::uint16_t CursorShape() const override { return screen_.CursorShape(); }
  void SetCursorPosition(machine::ScreenPosition at) override { screen_.SetCursorPosition(at); }
  void ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                std::uint8_t attribute) override {
    screen_.ScrollUp(top, bottom, lines, attribute);
  }
  void WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) override {
    screen_.WriteRepeated(glyph, attribute, count);
  }
  void Teletype(std::uint8_t byte) override {
    bytes_.push_back(static_cast<char>(byte));
    screen_.Teletype(byte);
  }
  void Flush() override { screen_.Flush(); }
  void Restore() override { screen_.Restore(); }

 private:
  machine::MemoryVideo& screen_;
  std::string bytes_;
};

}  // namespace morvalen::testing
