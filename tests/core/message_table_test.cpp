/*
 * Checks the stored message table from two sides against one map of expected texts. The first test
 * takes the table's raw bytes apart with a small parser of its own, so a fault in LookupMessage
 * cannot hide a fault in the data, or the reverse. The next asks LookupMessage for the same codes
 * and for codes that have no record. The last compares what WriteMessage puts out on a scripted
 * machine, including the text used when a code has none. A record added to the table needs its
 * entry in the map and a new count in the first test.
 */
#include "core/messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "support/scripted_machine.h"

namespace morvalen {
namespace {

// Every record of the table as the system's own texts give it.
const std::map<std::uint16_t, std::string>& ExpectedRecords() {
  // Being a std::map, it iterates by ascending code, which the stored-order test relies on. The
  // closing record 0xFFFF is left out and checked separately.
  static const std::map<std::uint16_t, std::string> records = {
      {0x1002, "Syntax error"},
      {0x1003, "RETURN without GOSUB"},
      {0x1004, "Out of DATA"},
      {0x1005, "Illegal function call"},
      {0x1006, "Overflow"},
      {0x1007, "Out of memory"},
      {0x1009, "Subscript out of range"},
      {0x100A, "Duplicate definition"},
      {0x100B, "Division by zero"},
      {0x100D, "Type mismatch"},
      {0x100E, "Out of string space"},
      {0x1010, "String formula too complex"},
      {0x1013, "No RESUME"},
      {0x1014, "RESUME without error"},
      {0x1018, "Device timeout"},
      {0x1019, "Device fault"},
      {0x101B, "Out of paper"},
      {0x1027, "CASE ELSE expected"},
      {0x1028, "Variable required"},
      {0x1032, "FIELD overflow"},
      {0x1033, "Internal error"},
      {0x1034, "Bad file name or number"},
      {0x1035, "File not found"},
      {0x1036, "Bad file mode"},
      {0x1037, "File already open"},
      {0x1038, "FIELD statement active"},
      {0x1039, "Device I/O error"},
      {0x103A, "File already exists"},
      {0x103B, "Bad record length"},
      {0x103D, "Disk full"},
      {0x103E, "Input past end of file"},
      {0x103F, "Bad record number"},
      {0x1040, "Bad file name"},
      {0x1043, "Too many files"},
      {0x1044, "Device unavailable"},
      {0x1045, "Communication-buffer overflow"},
      {0x1046, "Permission denied"},
      {0x1047, "Disk not ready"},
      {0x1048, "Disk-media error"},
      {0x1049, "Advanced feature unavailable"},
      {0x104A, "Rename across disks"},
      {0x104B, "Path/File access error"},
      {0x104C, "Path not found"},
      {0x10FF, "Unprintable error"},
      {0x8000, "Redo from start"},
      {0x8001, "Bytes free\r"},
      {0x8006, "Random-number seed (-32768 to 32767)"},
      {0x8007, "Hit any key to return to system"},
      {0x8008, " in "},
      {0x8009, " of "},
      {0x800A, "line "},
      {0x800B, "module "},
      {0x800C, " at address "},
      {0x800D, "*Break*"},
      {0x9000, "String space corrupt"},
      {0x9005, "Error in EXE file"},
      {0x9006, "STOP"},
      {0x9007, "Out of stack space"},
      {0x9400, "No line number in "},
      {0x9800, "Requires DOS 2.10 or later"},
      {0x9801, "Error during run-time initialization"},
      {0x9802, "Out of memory"},
      {0x9803, "DOS memory-arena error"},
      {0x9804, "Far heap corrupt"},
      {0x9A00, "R6000\r\n- stack overflow\r\n"},
      {0x9A02, "R6002\r\n- floating point not loaded\r\n"},
      {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
      {0x9A08, "R6008\r\n- not enough space for arguments\r\n"},
      {0x9A09, "R6009\r\n- not enough space for environment\r\n"},
      {0x9A0C, "R6012\r\n- illegal near pointer use\r\n"},
      {0x9A0D, "R6013\r\n- illegal far pointer use\r\n"},
      {0x9A0E, "R6014\r\n- control-BREAK encountered\r\n"},
      {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
      {0x9AFF, "\r\nrun-time error "},
  };
  return records;
}

// One decoded record; the text is kept without its closing NUL.
struct StoredRecord {
  std::uint16_t code;
  std::string text;
};

// Reads the stored form back independently of LookupMessage.
std::vector<StoredRecord> ParseStored(std::span<const std::uint8_t> stored) {
  std::vector<StoredRecord> records;
  // Skips the eight signature bytes, which the caller compares itself.
  std::size_t at = 8;
  // A record takes at least three bytes: two for the code and the NUL of an empty text.
  while (at + 2 < stored.size()) {
    StoredRecord record;
    // The code is stored low byte first: bytes 02 10 give 0x1002.
    record.code = static_cast<std::uint16_t>(stored[at] | (stored[at + 1] << 8));
    at += 2;
    // The size check keeps the scan inside the table when a NUL is missing.
    while (at < stored.size() && stored[at] != 0)
      record.text.push_back(static_cast<char>(stored[at++]));
    EXPECT_LT(at, stored.size()) << "record " << record.code << " has no NUL";
    // Steps over the NUL. If there was none, this puts the position one past the size, so the loop
    // ends and the final check fails as well.
    ++at;
    records.push_back(record);
    // Tested after the push, so the closing record is part of the result and the caller can check
    // it.
    if (record.code == 0xFFFF) break;
  }
  EXPECT_EQ(at, stored.size()) << "bytes after the closing record";
  return records;
}

TEST(MessageTable, StoredFormHoldsEveryRecordInOrder) {
  const std::span<const std::uint8_t> stored = StoredMessageTable();
  // Fatal, because the next line reads eight bytes without a check of its own.
  ASSERT_GE(stored.size(), 8u);
  EXPECT_EQ(std::string(stored.begin(), stored.begin() + 8), "<<FMSG>>");

  const std::vector<StoredRecord> records = ParseStored(stored);
  // 74 texts and the closing record. Fatal, because the loop below advances the map's iterator
  // once per record and would run past its end on a longer table.
  ASSERT_EQ(records.size(), 74u + 1u);
  EXPECT_EQ(records.back().code, 0xFFFF);
  EXPECT_EQ(records.back().text, "\xFF");

  auto expected = ExpectedRecords().begin();
  // Stops before the closing record: with 75 records, i runs from 0 to 73.
  for (std::size_t i = 0; i + 1 < records.size(); ++i, ++expected) {
    EXPECT_EQ(records[i].code, expected->first) << "record " << i;
    EXPECT_EQ(records[i].text, expected->second) << "record " << i;
    if (i > 0) {
      // Strictly ascending, so a repeated code fails too.
      EXPECT_LT(records[i - 1].code, records[i].code);
    }
  }
}

TEST(MessageTable, LookupFindsRecordsAndNothingElse) {
  for (const auto& [code, text] : ExpectedRecords()) {
    const auto found = LookupMessage(code);
    // Fatal, since an empty optional must not be dereferenced below.
    ASSERT_TRUE(found.has_value()) << std::hex << code;
    EXPECT_EQ(*found, text);
  }
  // Codes below the first record, in gaps between records and just before the closing one. 0x0005
  // shows that a bare error number is not matched to 0x1005 here, whereas WriteMessage does accept
  // such numbers.
  for (std::uint16_t missing : std::initializer_list<std::uint16_t>{
           0x0000, 0x0005, 0x1001, 0x1008, 0x104D, 0x10FE, 0x8002, 0x9A01, 0x9B00, 0xFFFE}) {
    EXPECT_FALSE(LookupMessage(missing).has_value()) << std::hex << missing;
  }
  // The closing record is found like any other.
  EXPECT_EQ(LookupMessage(0xFFFF), std::optional<std::string_view>("\xFF"));
}

TEST(MessageTable, WriteMessageWritesTextThroughDirectOutput) {
  // Error number 75 is 0x4B and gives the text of 0x104B. Number 1 would be 0x1001, which has no
  // record, so the text of 0x10FF appears; 255 leads to that same text. 0x8005 shows the fallback
  // also covers codes outside the error numbers.
  const std::vector<std::pair<std::uint16_t, std::string>> cases = {
      {1, "Unprintable error"},  // error number without a text
      {255, "Unprintable error"},
      {75, "Path/File access error"},
      {0x104B, "Path/File access error"},
      {0x1001, "Unprintable error"},
      {0x9A03, "R6003\r\n- integer divide by 0\r\n"},
      {0x8005, "Unprintable error"},
  };
  for (const auto& [code, expected] : cases) {
    // A new machine for each case, so the output holds this one message and the comparison also
    // shows that nothing, such as a line end, is added to it.
    testing::ScriptedMachine machine;
    Runtime rt(machine);
    WriteMessage(rt, code);
    EXPECT_EQ(machine.Output(), expected) << std::hex << code;
  }
}

}  // namespace
}  // namespace morvalen
