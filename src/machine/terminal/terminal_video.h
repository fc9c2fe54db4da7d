// The screen on a host terminal. The display memory is a cell buffer; what
// the program stores there is drawn with escape sequences: the cursor put
// at the cell, then the UTF-8 form of the glyph's code page 437 character.
// Only cells that changed are drawn; after a stop the terminal is cleared
// and the whole screen drawn again. The TextWindow scrolls with the
// terminal's scroll region, so the last row is never touched by a scroll of
// the rows above it. The hardware cursor is shown and hidden with DECTCEM,
// its shapes set with DECSCUSR. Everything goes out in one write per Flush.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/terminal/fixed_text.h"
#include "machine/terminal/memory_video.h"
#include "machine/video.h"

namespace morvalen::machine {

class TerminalVideo final : public Video {
 public:
  // Draws on `outputFd`; the cursor position report is read from `inputFd`
  // (the same terminal), waiting at most `reportTimeoutMs`; the BIOS cursor
  // starts there (on the last row without an answer). The size comes from
  // the terminal (80x25 when it reports none).
  TerminalVideo(int outputFd, int inputFd, int reportTimeoutMs = 300);
  ~TerminalVideo() override;
  TerminalVideo(const TerminalVideo&) = delete;
  TerminalVideo& operator=(const TerminalVideo&) = delete;

  std::uint8_t Columns() const override { return model_.Columns(); }
  std::uint8_t Rows() const override { return model_.Rows(); }

  void StoreCells(ScreenPosition at, std::span<const std::uint8_t> glyphs,
                  std::uint8_t attribute) override;
  Cell CellAt(ScreenPosition at) const override { return model_.CellAt(at); }
  ScreenPosition BiosCursor() const override { return model_.BiosCursor(); }
  void SetBiosCursor(ScreenPosition at) override { model_.SetBiosCursor(at); }
  void SetCursorShape(std::uint16_t shape) override { model_.SetCursorShape(shape); }
  std::uint16_t CursorShape() const override { return model_.CursorShape(); }
  void SetCursorPosition(ScreenPosition at) override { model_.SetCursorPosition(at); }
  void ScrollUp(std::uint8_t top, std::uint8_t bottom, std::uint8_t lines,
                std::uint8_t attribute) override;
  void WriteRepeated(std::uint8_t glyph, std::uint8_t attribute, std::uint16_t count) override;
  void Teletype(std::uint8_t byte) override;
  void Flush() override;
  void Restore() override;

  // The bytes that put the terminal back as found, with the cursor at the
  // hardware cursor's place (what a signal handler writes).
  std::string RestoreSequence() const;
  // The bytes typed on `inputFd` before the position report came, handed
  // over once (to the keyboard, whose keys they are).
  std::string TakeTypedAhead() { return std::exchange(typedAhead_, {}); }

  // Draws the changed cells into the pending output now, so that a signal
  // handler finds all of it there. A whole screen drawn again after a stop
  // goes out at once, in one write.
  void Render();
  // For the signal handlers: plain writes of what is already held. The
  // pending output, then (unless the terminal is put back already) the
  // restore sequence.
  void WriteOutNow() noexcept;
  void WriteRestoreNow() noexcept;
  // After a stop has put the terminal back: its modes are as found, and
  // what it shows is not known, so each mode is set again, the terminal is
  // cleared and every cell is drawn again, blanks included.
  void ForgetTerminalState() noexcept;
  // Bytes written to the terminal so far, and how many writes the flushes
  // took.
  std::uint64_t bytesWritten() const { return bytesWritten_; }
  std::uint64_t writes() const { return writes_; }

 private:
  static constexpr std::size_t kNoCell = static_cast<std::size_t>(-1);
  std::size_t Index(ScreenPosition at) const;
  void MarkDirty(std::size_t from, std::size_t count);
  // Draws the changed cells into the pending output.
  void Sync();
  void MoveTo(std::uint8_t row, std::uint8_t column);
  void BridgeTo(std::uint8_t row, std::uint8_t column);
  void SetRegion(std::uint8_t top, std::uint8_t bottom);
  void UseAttribute(std::uint8_t attribute);
  void ApplyCursor();
  void TeletypeLineFeed();
  void WriteOut();
  FixedText<64> RestoreText() const noexcept;

  int outputFd_;
  MemoryVideo model_;
  std::string typedAhead_;
  // What the terminal shows, as far as known: a cell written or cleared by
  // us. Cells never touched keep whatever the terminal had.
  std::vector<Cell> drawn_;
  std::vector<std::uint8_t> known_;
  // Cells changed since the last Sync; all of them lie in the range from
  // `dirtyFrom_` to `dirtyTo_` (empty when from is not below to), so that a
  // Sync looks only at the cells that can have changed.
  std::vector<std::uint8_t> dirty_;
  std::size_t dirtyFrom_ = kNoCell;
  std::size_t dirtyTo_ = 0;
  std::string out_;
  // The terminal's state as we left it.
  std::optional<ScreenPosition> terminalCursor_;  // none: not known
  std::uint8_t regionTop_ = 0;
  std::uint8_t regionBottom_ = 0;
  bool regionSet_ = false;
  std::uint8_t terminalAttribute_ = 0x07;
  bool cursorHidden_ = false;
  bool shapeSet_ = false;
  std::uint16_t terminalShape_ = kCursorNormal;
  std::uint64_t bytesWritten_ = 0;
  std::uint64_t writes_ = 0;
  bool clearFirst_ = false;  // the next drawing starts with a cleared terminal
  bool repainted_ = false;   // a whole screen waits in the pending output
  bool restored_ = false;
};

}  // namespace morvalen::machine
