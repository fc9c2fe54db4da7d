// The screen on a host terminal.
#include "machine/terminal/terminal_video.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "machine/process/process.h"
#include "machine/terminal/cp437.h"
#include "machine/terminal/screen_sequences.h"
#include "machine/terminal/terminal_probe.h"

namespace morvalen::machine {

namespace {

// Pending output is written once it grows this large, so a long run without
// a key wait does not hold everything back.
constexpr std::size_t kFlushThreshold = 16 * 1024;

}  // namespace

TerminalVideo::TerminalVideo(int outputFd, int inputFd, int reportTimeoutMs)
    : outputFd_(outputFd),
      model_(QueryMode(outputFd).columns, QueryMode(outputFd).rows, {}, kCursorNormal) {
  const std::size_t cells = static_cast<std::size_t>(model_.Columns()) * model_.Rows();
  drawn_.assign(cells, Cell{});
  known_.assign(cells, 0);
  dirty_.assign(cells, 0);
  CursorQuery query = QueryCursor(outputFd, inputFd, reportTimeoutMs);
  const std::optional<ScreenPosition> at = query.at;
  typedAhead_ = std::move(query.typedAhead);
  const ScreenPosition start =
      at ? ScreenPosition{std::min<std::uint8_t>(at->row, static_cast<std::uint8_t>(Rows() - 1)),
                          std::min<std::uint8_t>(at->column,
                                                 static_cast<std::uint8_t>(Columns() - 1))}
         : ScreenPosition{static_cast<std::uint8_t>(Rows() - 1), 0};
  if (at) terminalCursor_ = start;
  model_.SetCursorPosition(start);
}

TerminalVideo::~TerminalVideo() {
  Restore();
}

std::size_t TerminalVideo::Index(ScreenPosition at) const {
  return static_cast<std::size_t>(at.row) * Columns() + at.column;
}

void TerminalVideo::MarkDirty(std::size_t from, std::size_t count) {
  const std::size_t end = std::min(from + count, dirty_.size());
  if (from >= end) return;
  std::fill(dirty_.begin() + static_cast<std::ptrdiff_t>(from),
            dirty_.begin() + static_cast<std::ptrdiff_t>(end), 1);
  dirtyFrom_ = std::min(dirtyFrom_, from);
  dirtyTo_ = std::max(dirtyTo_, end);
}

void TerminalVideo::StoreCells(ScreenPosition at, std::span<const std::uint8_t> glyphs,
                               std::uint8_t attribute) {
  model_.StoreCells(at, glyphs, attribute);
  MarkDirty(static_cast<std::size_t>(at.row) * Columns() + at.column, glyphs.size());
  if (out_.size() > kFlushThreshold) Flush();
}

void TerminalVideo::WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) {
  model_.WriteRepeated(glyph, attribute, count);
  MarkDirty(Index(model_.BiosCursor()), count);
}

void TerminalVideo::MoveTo(std::uint8_t row, std::uint8_t column) {
  if (terminalCursor_ && *terminalCursor_ == ScreenPosition{row, column}) return;
  out_ += "\x1b[";
  AppendNumber(out_, row + 1u);
  if (column != 0) {
    out_ += ';';
    AppendNumber(out_, column + 1u);
  }
  out_ += 'H';
  terminalCursor_ = ScreenPosition{row, column};
}

void TerminalVideo::BridgeTo(std::uint8_t row, std::uint8_t column) {
  // A short gap on the cursor's row costs less written over with what it
  // already shows than a cursor move.
  constexpr int kLongestBridge = 4;
  if (!terminalCursor_ || terminalCursor_->row != row) return;
  const int from = terminalCursor_->column;
  if (column <= from || column - from > kLongestBridge) return;
  const std::size_t base = static_cast<std::size_t>(row) * Columns();
  for (int c = from; c < column; ++c) {
    const std::size_t i = base + static_cast<std::size_t>(c);
    if (!known_[i] || drawn_[i].attribute != terminalAttribute_ || drawn_[i].glyph >= 0x80 ||
        drawn_[i].glyph < 0x20) {
      return;
    }
  }
  for (int c = from; c < column; ++c)
    out_.push_back(static_cast<char>(drawn_[base + static_cast<std::size_t>(c)].glyph));
  terminalCursor_ = ScreenPosition{row, column};
}

void TerminalVideo::UseAttribute(std::uint8_t attribute) {
  if (attribute == terminalAttribute_) return;
  out_ += AttributeSequence(attribute);
  terminalAttribute_ = attribute;
}

void TerminalVideo::Render() {
  Sync();
  if (repainted_) Flush();
}

void TerminalVideo::Sync() {
  if (dirtyFrom_ >= dirtyTo_) return;
  const std::size_t from = dirtyFrom_;
  const std::size_t to = dirtyTo_;
  dirtyFrom_ = kNoCell;
  dirtyTo_ = 0;
  if (clearFirst_) {
    clearFirst_ = false;
    repainted_ = true;
    out_ += "\x1b[0m\x1b[2J";
    terminalAttribute_ = kDefaultAttribute;
  }
  const std::uint8_t columns = Columns();
  for (std::size_t i = from; i < to; ++i) {
    if (dirty_[i] == 0) continue;
    dirty_[i] = 0;
    const auto row = static_cast<std::uint8_t>(i / columns);
    const auto column = static_cast<std::uint8_t>(i % columns);
    const Cell cell = model_.CellAt({row, column});
    if (known_[i] && drawn_[i] == cell) continue;
    BridgeTo(row, column);
    MoveTo(row, column);
    UseAttribute(cell.attribute);
    out_ += Cp437Utf8(cell.glyph);
    drawn_[i] = cell;
    known_[i] = 1;
    // In the last column the terminal holds a pending wrap: its cursor
    // position is not to be trusted until set again.
    if (column + 1 >= columns) {
      terminalCursor_.reset();
    } else {
      terminalCursor_ = ScreenPosition{row, static_cast<std::uint8_t>(column + 1)};
    }
  }
}

void TerminalVideo::SetRegion(std::uint8_t top, std::uint8_t bottom) {
  if (regionSet_ && regionTop_ == top && regionBottom_ == bottom) return;
  out_ += "\x1b[";
  AppendNumber(out_, top + 1u);
  out_ += ';';
  AppendNumber(out_, bottom + 1u);
  out_ += 'r';
  regionSet_ = true;
  regionTop_ = top;
  regionBottom_ = bottom;
  terminalCursor_.reset();  // DECSTBM homes the cursor
}

void TerminalVideo::ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                             std::uint8_t attribute) {
  bottom = std::min<std::uint8_t>(bottom, static_cast<std::uint8_t>(Rows() - 1));
  if (top > bottom) return;
  Sync();
  model_.ScrollUp(top, bottom, lines, attribute);
  const int height = bottom - top + 1;
  const int by = (lines == 0 || lines > height) ? height : lines;
  const std::uint8_t columns = Columns();
  UseAttribute(attribute);  // the terminal fills new lines with the current colours
  if (by == height) {
    for (int row = top; row <= bottom; ++row) {
      MoveTo(static_cast<std::uint8_t>(row), 0);
      out_ += "\x1b[2K";
    }
  } else {
    SetRegion(top, bottom);
    if (terminalCursor_ && terminalCursor_->row == bottom) {
      out_ += '\r';
    } else {
      MoveTo(bottom, 0);
    }
    for (int i = 0; i < by; ++i) out_ += '\n';
    // A line feed on the region's last row scrolls the region and leaves
    // the cursor there.
    terminalCursor_ = ScreenPosition{bottom, 0};
  }
  // What the terminal shows moved with it: the rows below come up by `by`,
  // and the rows left at the bottom are blank in `attribute`.
  const auto first = static_cast<std::ptrdiff_t>(top) * columns;
  const auto moved = static_cast<std::ptrdiff_t>(height - by) * columns;
  const auto shift = static_cast<std::ptrdiff_t>(by) * columns;
  const auto end = static_cast<std::ptrdiff_t>(bottom + 1) * columns;
  std::copy(drawn_.begin() + first + shift, drawn_.begin() + first + shift + moved,
            drawn_.begin() + first);
  std::copy(known_.begin() + first + shift, known_.begin() + first + shift + moved,
            known_.begin() + first);
  std::fill(drawn_.begin() + first + moved, drawn_.begin() + end, Cell{0x20, attribute});
  std::fill(known_.begin() + first + moved, known_.begin() + end, 1);
}

void TerminalVideo::TeletypeLineFeed() {
  const ScreenPosition at = model_.BiosCursor();
  if (at.row + 1 >= Rows()) {
    ScrollUp(0, static_cast<std::uint8_t>(Rows() - 1), 1, kDefaultAttribute);
  } else {
    model_.SetBiosCursor({static_cast<std::uint8_t>(at.row + 1), at.column});
  }
}

void TerminalVideo::Teletype(std::uint8_t byte) {
  ScreenPosition at = model_.BiosCursor();
  switch (byte) {
    case 0x07:
      Sync();
      out_ += '\a';
      break;
    case 0x08:
      if (at.column > 0) model_.SetBiosCursor({at.row, static_cast<std::uint8_t>(at.column - 1)});
      break;
    case 0x0A:
      TeletypeLineFeed();
      break;
    case 0x0D:
      model_.SetBiosCursor({at.row, 0});
      break;
    default: {
      const std::uint8_t attribute = model_.CellAt(at).attribute;
      const std::uint8_t glyph[1] = {byte};
      StoreCells(at, glyph, attribute);
      if (at.column + 1 >= Columns()) {
        model_.SetBiosCursor({at.row, 0});
        TeletypeLineFeed();
      } else {
        model_.SetBiosCursor({at.row, static_cast<std::uint8_t>(at.column + 1)});
      }
    }
  }
  // The teletype moves the hardware cursor with it.
  model_.SetCursorPosition(model_.BiosCursor());
}

void TerminalVideo::ApplyCursor() {
  const std::uint16_t shape = model_.CursorShape();
  if (Hidden(shape)) {
    if (!cursorHidden_) {
      out_ += "\x1b[?25l";
      cursorHidden_ = true;
    }
    return;
  }
  const ScreenPosition at = model_.HardwareCursor();
  MoveTo(at.row, at.column);
  if (!shapeSet_ || ShapeStyle(shape) != ShapeStyle(terminalShape_)) {
    out_ += "\x1b[";
    AppendNumber(out_, ShapeStyle(shape));
    out_ += " q";
    shapeSet_ = true;
    terminalShape_ = shape;
  }
  if (cursorHidden_) {
    out_ += "\x1b[?25h";
    cursorHidden_ = false;
  }
}

void TerminalVideo::WriteOut() {
  std::size_t done = 0;
  while (done < out_.size()) {
    const ssize_t n = ::write(outputFd_, out_.data() + done, out_.size() - done);
    ++writes_;
    if (n < 0 && errno == EINTR) {
      // A signal waits for this write: what is left stays for it.
      if (!SignalWaiting()) continue;
      bytesWritten_ += done;
      out_.erase(0, done);
      return;
    }
    if (n <= 0) break;  // the terminal is gone: nothing more can be shown
    done += static_cast<std::size_t>(n);
  }
  bytesWritten_ += done;
  out_.clear();
}

void TerminalVideo::Flush() {
  // Once the terminal is put back nothing more is drawn on it.
  if (restored_) return;
  Sync();
  ApplyCursor();
  repainted_ = false;
  if (!out_.empty()) WriteOut();
}

FixedText<64> TerminalVideo::RestoreText() const noexcept {
  FixedText<64> s;
  if (regionSet_) s.Append("\x1b[r");
  if (terminalAttribute_ != kDefaultAttribute) s.Append("\x1b[0m");
  if (shapeSet_) s.Append("\x1b[0 q");
  if (cursorHidden_) s.Append("\x1b[?25h");
  const ScreenPosition at = model_.HardwareCursor();
  s.Append("\x1b[");
  s.AppendNumber(at.row + 1u);
  s.Append(";");
  s.AppendNumber(at.column + 1u);
  s.Append("H");
  return s;
}

std::string TerminalVideo::RestoreSequence() const {
  return std::string(RestoreText().view());
}

void TerminalVideo::Restore() {
  if (restored_) return;
  restored_ = true;
  Sync();
  out_ += RestoreSequence();
  WriteOut();
}

}  // namespace morvalen::machine
