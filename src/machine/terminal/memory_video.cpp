// The in-memory screen.
#include "machine/terminal/memory_video.h"

#include <algorithm>

namespace morvalen::machine {

// The buffer is sized from the clamped members, not the arguments, which relies on columns_ and
// rows_ being declared before cells_. With neither size ever 0, the subtractions in Clamp() can't
// go below 0.
MemoryVideo::MemoryVideo(std::uint8_t columns, std::uint8_t rows, ScreenPosition start,
                         std::uint16_t startShape)
    : columns_(std::max<std::uint8_t>(columns, 1)),
      rows_(std::max<std::uint8_t>(rows, 2)),
      cells_(static_cast<std::size_t>(columns_) * rows_),
      shape_(startShape) {
  biosCursor_ = Clamp(start);
  hardwareCursor_ = biosCursor_;
}

ScreenPosition MemoryVideo::Clamp(ScreenPosition at) const {
  return {std::min<std::uint8_t>(at.row, static_cast<std::uint8_t>(rows_ - 1)),
          std::min<std::uint8_t>(at.column, static_cast<std::uint8_t>(columns_ - 1))};
}

// Makes no range check of its own, so the position must already be clamped or tested. With 80
// columns, row 2, column 5 is cell 165.
std::size_t MemoryVideo::Index(ScreenPosition at) const {
  return static_cast<std::size_t>(at.row) * columns_ + at.column;
}

void MemoryVideo::StoreCells(ScreenPosition at, std::span<const std::uint8_t> glyphs,
                             std::uint8_t attribute) {
  // Display memory is one linear run of cells: a store past the end of a row
  // continues on the next row; past the last cell it is dropped.
  std::size_t index = static_cast<std::size_t>(at.row) * columns_ + at.column;
  for (std::uint8_t glyph : glyphs) {
    // On 80 x 25, four glyphs stored from row 24, column 78 fill cells 1998 and 1999; the other
    // two are dropped.
    if (index >= cells_.size()) break;
    cells_[index++] = Cell{glyph, attribute};
  }
}

Cell MemoryVideo::CellAt(ScreenPosition at) const {
  // Unlike a store, a read past the end of a row doesn't run on to the next one: it gives a
  // default cell.
  if (at.row >= rows_ || at.column >= columns_) return Cell{};
  return cells_[Index(at)];
}

void MemoryVideo::SetCursorShape(std::uint16_t shape) {
  // Setting the shape already in force isn't counted as a change.
  if (shape != shape_) ++shapeChanges_;
  shape_ = shape;
}

// Moves both cursors, whereas SetBiosCursor() leaves the hardware cursor where it was.
void MemoryVideo::SetCursorPosition(ScreenPosition at) {
  hardwareCursor_ = Clamp(at);
  biosCursor_ = hardwareCursor_;
}

void MemoryVideo::ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                           std::uint8_t attribute) {
  // Only the bottom is clamped; a top beyond the last row then fails the next test, and the call
  // changes and counts nothing.
  bottom = std::min<std::uint8_t>(bottom, static_cast<std::uint8_t>(rows_ - 1));
  if (top > bottom) return;
  ++scrolls_;
  const int height = bottom - top + 1;
  // Lines 0 (as for BIOS 06h) or more than the height blank the whole area.
  const int by = (lines == 0 || lines > height) ? height : lines;
  // The rows below come up by `by`; the rows left at the bottom are blank.
  const auto first = cells_.begin() + static_cast<std::ptrdiff_t>(Index({top, 0}));
  const auto moved = static_cast<std::ptrdiff_t>(height - by) * columns_;
  const auto shift = static_cast<std::ptrdiff_t>(by) * columns_;
  // A full 80 x 25 scroll by 1 has moved = 1920 and shift = 80: cells 80 to 1999 are copied to 0,
  // then 1920 to 1999 are blanked. The ranges may overlap, which a forward copy allows because the
  // target starts first. With by equal to the height, nothing is copied.
  std::copy(first + shift, first + shift + moved, first);
  std::fill(first + moved, first + shift + moved, Cell{0x20, attribute});
}

// Starts at the BIOS cursor and leaves it there; a long run continues on the following rows and
// stops at the last cell.
void MemoryVideo::WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) {
  std::size_t index = Index(biosCursor_);
  for (std::uint16_t i = 0; i < count && index < cells_.size(); ++i) {
    cells_[index++] = Cell{glyph, attribute};
  }
}

// Keeps the column. On the last row the screen scrolls instead and the cursor stays on that row.
void MemoryVideo::TeletypeLineFeed() {
  if (biosCursor_.row + 1 >= rows_) {
    ScrollUp(0, static_cast<std::uint8_t>(rows_ - 1), 1, 0x07);
  } else {
    ++biosCursor_.row;
  }
}

void MemoryVideo::Teletype(std::uint8_t byte) {
  switch (byte) {
    case 0x07:
      ++bells_;
      break;
    case 0x08:
      // Backspace only moves the cursor: it erases nothing and stops at column 0.
      if (biosCursor_.column > 0) --biosCursor_.column;
      break;
    case 0x0A:
      TeletypeLineFeed();
      break;
    case 0x0D:
      biosCursor_.column = 0;
      break;
    default: {
      // The teletype keeps the attribute that the cell already has.
      Cell& cell = cells_[Index(biosCursor_)];
      cell.glyph = byte;
      // The wrap comes with the glyph that fills the last column, not with the next one, so a
      // glyph in the bottom right cell scrolls at once.
      if (biosCursor_.column + 1 >= columns_) {
        biosCursor_.column = 0;
        TeletypeLineFeed();
      } else {
        ++biosCursor_.column;
      }
    }
  }
  // Brings the hardware cursor along after every byte, even a bell.
  hardwareCursor_ = biosCursor_;
}

std::string MemoryVideo::RowCells(std::uint8_t row) const {
  std::string text;
  if (row >= rows_) return text;
  for (std::uint8_t column = 0; column < columns_; ++column) {
    text.push_back(static_cast<char>(cells_[Index({row, column})].glyph));
  }
  return text;
}

// Only 20h counts as blank, so trailing 00h glyphs stay.
std::string MemoryVideo::RowText(std::uint8_t row) const {
  std::string text = RowCells(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<std::string> MemoryVideo::Screen() const {
  std::vector<std::string> rows;
  for (std::uint8_t row = 0; row < rows_; ++row) rows.push_back(RowText(row));
  return rows;
}

void MemoryVideo::Fill(std::uint8_t glyph, std::uint8_t attribute) {
  std::fill(cells_.begin(), cells_.end(), Cell{glyph, attribute});
}

}  // namespace morvalen::machine
