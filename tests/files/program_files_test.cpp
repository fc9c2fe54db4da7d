// The program's own use of the record files, seen through the DOS calls they
// make and the bytes they leave on the disk.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "files/close_files.h"
#include "files/delete_files.h"
#include "files/file_table.h"
#include "files/open_file.h"
#include "files/write_record.h"
#include "files_fixture.h"

namespace morvalen {
namespace {

using testing::FilesFixture;

// These tests drive one record file through opening, writing, closing and deleting, and check both
// the DOS calls in the trace and the bytes left on the machine's disk. Each test builds its own
// fixture, so no file number or disk content carries over between tests. Expected trace lines hold
// "#" where a handle belongs, and WithHandle fills it in from the file table. That works only
// while the number is open, so lines expected of a close have to be built before the close runs.
constexpr std::array<std::uint8_t, 36> kTestRecord{};
constexpr std::uint16_t kRandomMode = 4;
constexpr std::string_view kName = "C:\\TEMP\\_T001.TMP";

// The trace lines with "#" standing for the handle of file `number`.
std::vector<std::string> WithHandle(FilesFixture& f, std::int16_t number,
                                    std::vector<std::string> lines) {
  const FileEntry* entry = f.rt.files.Find(number);
  // A number that is not open gives "?", so a lost entry shows up as a differing trace line and
  // not as a null dereference.
  const std::string handle = entry ? std::to_string(entry->handle) : "?";
  for (std::string& line : lines) {
    // The search resumes at the place just replaced. It still ends, because neither a decimal
    // handle nor "?" contains a "#".
    for (std::size_t at = line.find('#'); at != std::string::npos; at = line.find('#', at)) {
      line.replace(at, 1, handle);
    }
  }
  return lines;
}

void CloseOne(FilesFixture& f, std::int16_t number) {
  const std::array<std::int16_t, 1> list{number};
  CloseFiles(f.rt, list);
}

TEST(ProgramFiles, NewFileIsCreatedClosedAndOpenedAgain) {
  FilesFixture f;
  f.machine.MakeDirectory("TEMP");
  OpenFile(f.rt, kName, 1, 36, kRandomMode);
  // The create and the second open both carry "#", so the test also requires DOS to give out the
  // same handle again after the close in between.
  const std::vector<std::string> expected = {
      "3Dh open \"C:\\TEMP\\_T001.TMP\" mode=02h -> CF error 2",
      "3Ch create \"C:\\TEMP\\_T001.TMP\" attribute=00h -> handle #",
      "3Eh close handle=# -> ok",
      "3Dh open \"C:\\TEMP\\_T001.TMP\" mode=02h -> handle #",
      "4400h get device info handle=# -> 0042h",
  };
  EXPECT_EQ(f.Trace(), WithHandle(f, 1, expected));
  EXPECT_EQ(f.machine.ReadFile("TEMP/_T001.TMP"), "");

  const FileEntry* entry = f.rt.files.Find(1);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->path(), kName);
  EXPECT_EQ(entry->recordLength, 36);
  EXPECT_EQ(entry->lineWidth, 255);
  // The whole flag word is compared, so any further flag set by opening fails here.
  EXPECT_EQ(entry->flags, FlagMoreData);
  EXPECT_EQ(entry->recordBuffer().size(), 36u);
}

TEST(ProgramFiles, ExistingFileIsOpenedWithItsContent) {
  FilesFixture f;
  f.machine.WriteFile("TEMP/_T001.TMP", "old content");
  OpenFile(f.rt, kName, 1, 36, kRandomMode);
  // The absence of 3Ch is the point: creating a file that exists would cut it to zero bytes and
  // lose the old content.
  EXPECT_EQ(f.TraceFunctions(), (std::vector<std::string>{"3Dh", "4400h"}));
  CloseOne(f, 1);
  EXPECT_EQ(f.machine.ReadFile("TEMP/_T001.TMP"), "old content");
}

TEST(ProgramFiles, TwoPassesLeaveSixZeroRecordsThenNothing) {
  FilesFixture f;
  f.machine.MakeDirectory("TEMP");
  OpenFile(f.rt, kName, 1, 36, kRandomMode);
  for (std::int32_t record = 1; record <= 3; ++record) WriteRecord(f.rt, 1, record, kTestRecord);
  EXPECT_EQ(f.machine.ReadFile("TEMP/_T001.TMP"), std::string(108, '\0'));

  f.ClearTrace();
  for (std::int32_t record = 4; record <= 6; ++record) WriteRecord(f.rt, 1, record, kTestRecord);
  // A record starts at (record - 1) * 36, so record 4 goes to 108, which is where the first three
  // records ended, and record 6 to 180.
  const std::vector<std::string> writes = {
      "42h seek handle=# method=0 offset=108 -> position 108",
      "40h write handle=# count=36 -> 36 bytes",
      "42h seek handle=# method=0 offset=144 -> position 144",
      "40h write handle=# count=36 -> 36 bytes",
      "42h seek handle=# method=0 offset=180 -> position 180",
      "40h write handle=# count=36 -> 36 bytes",
  };
  EXPECT_EQ(f.Trace(), WithHandle(f, 1, writes));
  EXPECT_EQ(f.machine.ReadFile("TEMP/_T001.TMP"), std::string(216, '\0'));

  f.ClearTrace();
  // Built before CloseOne, since afterwards Find(1) returns null and the handle would read "?".
  const std::vector<std::string> close = WithHandle(f, 1, {"3Eh close handle=# -> ok"});
  CloseOne(f, 1);
  EXPECT_EQ(f.Trace(), close);
  EXPECT_TRUE(f.rt.files.entries.empty());

  f.ClearTrace();
  DeleteFiles(f.rt, kName);
  // Deleting goes through a search even for a name without wildcards, and it ends when find next
  // reports error 18, no more files.
  const std::vector<std::string> deletion = {
      "1Ah set transfer area -> ok",
      "4Eh find first \"C:\\TEMP\\_T001.TMP\" attributes=00h -> \"_T001.TMP\"",
      "41h delete \"C:\\TEMP\\_T001.TMP\" -> ok",
      "4Fh find next -> CF error 18",
  };
  EXPECT_EQ(f.Trace(), deletion);
  EXPECT_FALSE(f.machine.Exists("TEMP/_T001.TMP"));
  // The normalised name is still in PathBuffer after the search and the deletion.
  EXPECT_EQ(PathIn(f.rt.files.pathBuffer), kName);
}

TEST(ProgramFiles, RecordsLandAtTheirOffsetsAndKeepTheRest) {
  FilesFixture f;
  f.machine.MakeDirectory("TEMP");
  OpenFile(f.rt, kName, 1, 36, kRandomMode);
  std::array<std::uint8_t, 36> ones{};
  ones.fill(0x11);
  for (std::int32_t record = 1; record <= 3; ++record) WriteRecord(f.rt, 1, record, ones);

  // Record 1 again, after record 3: the file keeps its 108 bytes.
  std::array<std::uint8_t, 36> twos{};
  twos.fill(0x22);
  WriteRecord(f.rt, 1, 1, twos);
  EXPECT_EQ(f.machine.ReadFile("TEMP/_T001.TMP"),
            std::string(36, '\x22') + std::string(72, '\x11'));

  // 20 bytes into record 2 leave its other 16 as they were.
  std::array<std::uint8_t, 20> short_record{};
  // Record 2 covers bytes 36 to 71. The 20 bytes change 36 to 55, and 56 to 71 must still hold
  // 0x11.
  short_record.fill(0x33);
  WriteRecord(f.rt, 1, 2, short_record);
  EXPECT_EQ(f.machine.ReadFile("TEMP/_T001.TMP"),
            std::string(36, '\x22') + std::string(20, '\x33') + std::string(16, '\x11') +
                std::string(36, '\x11'));
  // A short record that ends the file ends it after its bytes.
  WriteRecord(f.rt, 1, 4, short_record);
  // Record 4 starts at 108 and is not padded to 36 bytes, so the file ends at 128 and not at 144.
  EXPECT_EQ(f.machine.ReadFile("TEMP/_T001.TMP")->size(), 108u + 20u);

  const FileEntry* entry = f.rt.files.Find(1);
  ASSERT_NE(entry, nullptr);
  // The field counts from zero: 4 stands for record 5.
  EXPECT_EQ(entry->currentRecord, 4);  // names the record after the one written
  EXPECT_EQ(entry->bufferPosition, 0);
}

}  // namespace
}  // namespace morvalen
