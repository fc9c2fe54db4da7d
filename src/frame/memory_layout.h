// The layout of the program's memory: the program segment prefix and the
// code, then the data segment with the initialised data, the stack and the
// free space where texts and file records live.
#pragma once

#include <cstdint>

namespace morvalen {

inline constexpr std::uint32_t kParagraphBytes = 16;
// Program segment prefix and code, in paragraphs, before the data segment.
inline constexpr std::uint16_t kParagraphsBeforeData = 0x10 + 0x0400;
// The initialised data at the start of the data segment: the message table,
// the run-time's own tables and buffers, the program's variables.
inline constexpr std::uint32_t kInitialisedDataBytes = 4096;
inline constexpr std::uint32_t kStackBytes = 2048;
inline constexpr std::uint32_t kSegmentBytes = 0x10000;
// What start-up itself has on the stack when it enters the main procedure.
inline constexpr std::uint32_t kStartUpStackUse = 16;
// The main procedure's stack frame, from the module header.
inline constexpr std::uint32_t kMainFrameBytes = 0;

// The data segment in bytes from its start, and the largest part of it that
// the program's memory can hold.
struct DataSegmentLayout {
  std::uint32_t stackTop = 0;
  std::uint32_t segmentEnd = 0;

  // Texts and file records live from the stack top to the segment's end;
  // there is room for them only when the segment's last even offset does
  // not lie below the stack top.
  constexpr std::uint32_t LastEvenOffset() const {
    return segmentEnd < 2 ? 0 : (segmentEnd - 2) & ~1U;
  }
  constexpr bool HasFreeSpace() const { return LastEvenOffset() >= stackTop; }
  constexpr std::uint32_t FreeBytes() const { return HasFreeSpace() ? segmentEnd - stackTop : 0; }
};

// The layout for `initialisedData` bytes of data when DOS gave the program
// `availableParagraphs` paragraphs for its data segment.
constexpr DataSegmentLayout LayOutDataSegment(std::uint32_t initialisedData,
                                              std::uint32_t availableParagraphs) {
  DataSegmentLayout layout;
  layout.stackTop = initialisedData + kStackBytes;
  const std::uint32_t available = availableParagraphs * kParagraphBytes;
  layout.segmentEnd = available < kSegmentBytes ? available : kSegmentBytes;
  return layout;
}

}  // namespace morvalen
