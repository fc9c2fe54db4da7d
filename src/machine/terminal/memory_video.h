// The screen kept in memory: a cell buffer with the BIOS cursor word, the
// hardware cursor and the teletype, for tests and for runs without a
// terminal. Everything stored can be read back, cell by cell or row by row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "machine/video.h"

namespace morvalen::machine {

class MemoryVideo final : public Video {
 public:
  // A text mode of `columns` x `rows` (clamped to 1..255 and 2..255), every
  // cell a blank of attribute 07h, the cursor at `start` with the shape
  // `startShape`.
  explicit MemoryVideo(std::uint8_t columns = 80, std::uint8_t rows = 25, ScreenPosition start = {},
                       std::uint16_t startShape = kCursorNormal);

  std::uint8_t Columns() const override { return columns_; }
  std::uint8_t Rows() const override { return rows_; }

  void StoreCells(ScreenPosition at, std::span<const std::uint8_t> glyphs,
                  std::uint8_t attribute) override;
  Cell CellAt(ScreenPosition at) const override;

  ScreenPosition BiosCursor() const override { return biosCursor_; }
  void SetBiosCursor(ScreenPosition at) override { biosCursor_ = Clamp(at); }

  void SetCursorShape(std::uint16_t shape) override;
  std::uint16_t CursorShape() const override { return shape_; }
  void SetCursorPosition(ScreenPosition at) override;
  void ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                std::uint8_t attribute) override;
  void WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) override;
  void Teletype(std::uint8_t byte) override;

  void Flush() override { ++flushes_; }
  void Restore() override { ++restores_; }

  // --- for tests ---------------------------------------------------------

  // The glyphs of one row (0-based) as bytes, with the trailing blanks cut.
  std::string RowText(std::uint8_t row) const;
  // The glyphs of one row, all `Columns()` of them.
  std::string RowCells(std::uint8_t row) const;
  // Every row's text (trailing blanks cut), one string per row.
  std::vector<std::string> Screen() const;
  // Where the hardware cursor was last put with 02h.
  ScreenPosition HardwareCursor() const { return hardwareCursor_; }
  // Fills the whole screen with one glyph (to see what was cleared or kept).
  void Fill(std::uint8_t glyph, std::uint8_t attribute = 0x07);

  // Counts of what reached the screen.
  int bells() const { return bells_; }
  int scrolls() const { return scrolls_; }
  int shapeChanges() const { return shapeChanges_; }
  int flushes() const { return flushes_; }
  int restores() const { return restores_; }

 private:
  ScreenPosition Clamp(ScreenPosition at) const;
  std::size_t Index(ScreenPosition at) const;
  void TeletypeLineFeed();

  std::uint8_t columns_;
  std::uint8_t rows_;
  std::vector<Cell> cells_;
  ScreenPosition biosCursor_;
  ScreenPosition hardwareCursor_;
  std::uint16_t shape_;
  int bells_ = 0;
  int scrolls_ = 0;
  int shapeChanges_ = 0;
  int flushes_ = 0;
  int restores_ = 0;
};

}  // namespace morvalen::machine
