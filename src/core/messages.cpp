// The message table in its stored form, and the two ways the run-time reads
// it: LookupMessage for a text, WriteMessage to put a text on standard output.
#include "core/messages.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "core/runtime.h"

namespace morvalen {
namespace {

using namespace std::string_view_literals;

// Keeps the run-time's texts as a readable list of code and text pairs and packs that list, while
// compiling, into the flat byte table that the program carries. Lookups walk the packed bytes and
// not the list, so the packing and the walk must agree on the layout: two code bytes, text, NUL.
// Writing a message turns an error number into a record code, looks the text up and sends it to
// DOS byte by byte. The returned views point into the constant table, so they stay valid for the
// whole run.
struct MessageRecord {
  std::uint16_t code;
  std::string_view text;
};

// Every message of the system, in ascending code order. 10xxh: run-time error
// texts (low byte = error number); 80xxh: prompts and report pieces; 90xxh,
// 94xxh: fatal run-time conditions; 98xxh: start-up failures; 9Axxh: low-level
// faults.
constexpr std::array kRecords = {
    MessageRecord{0x1002, "Syntax error"sv},
    MessageRecord{0x1003, "RETURN without GOSUB"sv},
    MessageRecord{0x1004, "Out of DATA"sv},
    MessageRecord{0x1005, "Illegal function call"sv},
    MessageRecord{0x1006, "Overflow"sv},
    MessageRecord{0x1007, "Out of memory"sv},
    MessageRecord{0x1009, "Subscript out of range"sv},
    MessageRecord{0x100A, "Duplicate definition"sv},
    MessageRecord{0x100B, "Division by zero"sv},
    MessageRecord{0x100D, "Type mismatch"sv},
    MessageRecord{0x100E, "Out of string space"sv},
    MessageRecord{0x1010, "String formula too complex"sv},
    MessageRecord{0x1013, "No RESUME"sv},
    MessageRecord{0x1014, "RESUME without error"sv},
    MessageRecord{0x1018, "Device timeout"sv},
    MessageRecord{0x1019, "Device fault"sv},
    MessageRecord{0x101B, "Out of paper"sv},
    MessageRecord{0x1027, "CASE ELSE expected"sv},
    MessageRecord{0x1028, "Variable required"sv},
    MessageRecord{0x1032, "FIELD overflow"sv},
    MessageRecord{0x1033, "Internal error"sv},
    MessageRecord{0x1034, "Bad file name or number"sv},
    MessageRecord{0x1035, "File not found"sv},
    MessageRecord{0x1036, "Bad file mode"sv},
    MessageRecord{0x1037, "File already open"sv},
    MessageRecord{0x1038, "FIELD statement active"sv},
    MessageRecord{0x1039, "Device I/O error"sv},
    MessageRecord{0x103A, "File already exists"sv},
    MessageRecord{0x103B, "Bad record length"sv},
    MessageRecord{0x103D, "Disk full"sv},
    MessageRecord{0x103E, "Input past end of file"sv},
    MessageRecord{0x103F, "Bad record number"sv},
    MessageRecord{0x1040, "Bad file name"sv},
    MessageRecord{0x1043, "Too many files"sv},
    MessageRecord{0x1044, "Device unavailable"sv},
    MessageRecord{0x1045, "Communication-buffer overflow"sv},
    MessageRecord{0x1046, "Permission denied"sv},
    MessageRecord{0x1047, "Disk not ready"sv},
    MessageRecord{0x1048, "Disk-media error"sv},
    MessageRecord{0x1049, "Advanced feature unavailable"sv},
    MessageRecord{0x104A, "Rename across disks"sv},
    MessageRecord{0x104B, "Path/File access error"sv},
    MessageRecord{0x104C, "Path not found"sv},
    MessageRecord{0x10FF, "Unprintable error"sv},
    MessageRecord{0x8000, "Redo from start"sv},
    MessageRecord{0x8001, "Bytes free\r"sv},
    MessageRecord{0x8006, "Random-number seed (-32768 to 32767)"sv},
    MessageRecord{0x8007, "Hit any key to return to system"sv},
    MessageRecord{0x8008, " in "sv},
    MessageRecord{0x8009, " of "sv},
    MessageRecord{0x800A, "line "sv},
    MessageRecord{0x800B, "module "sv},
    MessageRecord{0x800C, " at address "sv},
    MessageRecord{0x800D, "*Break*"sv},
    MessageRecord{0x9000, "String space corrupt"sv},
    MessageRecord{0x9005, "Error in EXE file"sv},
    MessageRecord{0x9006, "STOP"sv},
    MessageRecord{0x9007, "Out of stack space"sv},
    MessageRecord{0x9400, "No line number in "sv},
    MessageRecord{0x9800, "Requires DOS 2.10 or later"sv},
    MessageRecord{0x9801, "Error during run-time initialization"sv},
    MessageRecord{0x9802, "Out of memory"sv},
    MessageRecord{0x9803, "DOS memory-arena error"sv},
    MessageRecord{0x9804, "Far heap corrupt"sv},
    MessageRecord{0x9A00, "R6000\r\n- stack overflow\r\n"sv},
    MessageRecord{0x9A02, "R6002\r\n- floating point not loaded\r\n"sv},
    MessageRecord{0x9A03, "R6003\r\n- integer divide by 0\r\n"sv},
    MessageRecord{0x9A08, "R6008\r\n- not enough space for arguments\r\n"sv},
    MessageRecord{0x9A09, "R6009\r\n- not enough space for environment\r\n"sv},
    MessageRecord{0x9A0C, "R6012\r\n- illegal near pointer use\r\n"sv},
    MessageRecord{0x9A0D, "R6013\r\n- illegal far pointer use\r\n"sv},
    MessageRecord{0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"sv},
    MessageRecord{0x9A0F, "R6015\r\n- unexpected interrupt\r\n"sv},
    MessageRecord{0x9AFF, "\r\nrun-time error "sv},
};

// The marker has no NUL or code of its own; its length of 8 is also the offset where the walk over
// the records starts.
constexpr std::string_view kMarker = "<<FMSG>>";
constexpr std::uint16_t kLastCode = 0xFFFF;
constexpr std::uint8_t kLastText = 0xFF;

// Must count exactly the bytes Store writes, since the result is the array's size. Each record
// costs its text plus 3: "Overflow" takes 2 + 8 + 1 = 11 bytes. A size too small stops
// compilation, because Store would write past the array; one too large would leave extra zeros at
// the end.
constexpr std::size_t StoredSize() {
  std::size_t size = kMarker.size();
  for (const MessageRecord& record : kRecords) size += 2 + record.text.size() + 1;
  return size + 2 + 1 + 1;  // the closing record: FFFFh, FFh, NUL
}

// Equal neighbours fail too, so no code appears twice; LookupMessage returns the first match and
// would never reach a second one.
constexpr bool Ascending() {
  for (std::size_t i = 1; i < kRecords.size(); ++i) {
    if (kRecords[i - 1].code >= kRecords[i].code) return false;
  }
  // Keeps FFFFh free for the closing record, which ends the walk.
  return kRecords.back().code < kLastCode;
}
static_assert(Ascending(), "message records must be in ascending code order");
// Adding or removing a record means changing this count as well.
static_assert(kRecords.size() == 74);

constexpr std::array<std::uint8_t, StoredSize()> Store() {
  std::array<std::uint8_t, StoredSize()> stored{};
  std::size_t at = 0;
  auto put = [&](std::uint8_t byte) { stored[at++] = byte; };
  // Low byte first, as LookupMessage reads it back: 1006h is stored as 06h, 10h.
  auto putCode = [&](std::uint16_t code) {
    put(static_cast<std::uint8_t>(code & 0xFF));
    put(static_cast<std::uint8_t>(code >> 8));
  };
  for (char c : kMarker) put(static_cast<std::uint8_t>(c));
  for (const MessageRecord& record : kRecords) {
    putCode(record.code);
    for (char c : record.text) put(static_cast<std::uint8_t>(c));
    // The NUL is the only mark of a text's end, so a text in the list must not contain one: the
    // walk would take the bytes after it for the next record's code.
    put(0);
  }
  putCode(kLastCode);
  put(kLastText);
  put(0);
  return stored;
}

constexpr std::array kStoredTable = Store();

}  // namespace

std::span<const std::uint8_t> StoredMessageTable() {
  return kStoredTable;
}

// The search is linear and also finds the closing record: asking for FFFFh gives its one-byte text
// FFh, not an empty result.
std::optional<std::string_view> LookupMessage(std::uint16_t code) {
  // Walk the stored records from the first one after the marker. Every record
  // is code (little-endian), text, NUL; the FFFFh record closes the table.
  const std::span<const std::uint8_t> table = kStoredTable;
  // For the first record the code is at offsets 8 and 9, the 12 bytes of "Syntax error" at 10 to
  // 21 and the NUL at 22, so the next record starts at 23.
  std::size_t at = kMarker.size();
  while (at + 2 <= table.size()) {
    const auto recordCode = static_cast<std::uint16_t>(table[at] | (table[at + 1] << 8));
    at += 2;
    std::size_t end = at;
    while (end < table.size() && table[end] != 0) ++end;
    if (recordCode == code) {
      return std::string_view(reinterpret_cast<const char*>(table.data() + at), end - at);
    }
    // Tested after the match, so that the closing record can itself be returned.
    if (recordCode == kLastCode) break;
    at = end + 1;
  }
  return std::nullopt;
}

void WriteMessage(Runtime& rt, std::uint16_t code) {
  // Error 11 becomes 100Bh, "Division by zero". Error 8 becomes 1008h, which has no record and
  // falls back to the text of 10FFh.
  if ((code >> 8) == 0) code = static_cast<std::uint16_t>(message::kErrorTexts + code);
  std::optional<std::string_view> text = LookupMessage(code);
  // The result is used below without a further test, so the record 10FFh must stay in the list.
  if (!text) text = LookupMessage(message::kUnprintableError);
  for (char c : *text) rt.dos().DirectOutput(static_cast<std::uint8_t>(c));
}

// WriteMessage adds no line end of its own, so a caller that wants one after a text such as
// "Overflow" calls this; the 9Axxh fault texts already carry theirs.
void WriteLineEnd(Runtime& rt) {
  rt.dos().DirectOutput(0x0D);
  rt.dos().DirectOutput(0x0A);
}

}  // namespace morvalen
