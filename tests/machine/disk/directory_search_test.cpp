// Directory searches (4Eh, 4Fh): which host files DOS shows, how they are
// matched, and the 43-byte transfer area they fill.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;

// Checks directory searches through the transfer area alone, as a DOS program sees them. A test
// hands DOS an array with SetTransferArea, FindFirst and FindNext fill it in place, and FoundName
// or the byte offsets read it back before the next call overwrites it. The fixture lays out host
// files that DOS can show next to ones it cannot, so the tests cover both what is found and what
// stays hidden. The array has to outlive the search that writes into it.
std::string FoundName(const std::array<std::uint8_t, kFindBufferSize>& area) {
  // Reads up to the first zero byte, so the area must hold a terminated name, which a successful
  // search leaves there.
  return reinterpret_cast<const char*>(area.data() + kFindNameOffset);
}

// Every name a search returns, in order.
std::vector<std::string> Search(Dos& dos, std::string_view pattern, std::uint16_t attributes = 0) {
  // This area is gone once Search returns. A test that goes on to search by itself has to set an
  // area of its own first.
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  std::vector<std::string> names;
  // Any failed status ends the loop, not just kNoMoreFiles, so a wrong path gives an empty list as
  // well. Tests that care about the reason look at the error themselves.
  for (DosStatus status = dos.FindFirst(pattern, attributes); status; status = dos.FindNext()) {
    names.push_back(FoundName(area));
  }
  return names;
}

// Makes the comparison independent of the order in which a search returns the names.
std::set<std::string> Sorted(const std::vector<std::string>& names) {
  return {names.begin(), names.end()};
}

class DirectorySearch : public ::testing::Test {
 protected:
  void SetUp() override {
    // DOS can show the first five, _t002.tmp in upper case. The other four have no DOS name: a
    // leading dot, more than eight characters before the dot, a second dot, and a space.
    for (const char* name : {"_T001.TMP", "_t002.tmp", "_T003.TXT", "_T10.TMP", "README",
                             ".hidden.tmp", "a_long_name.tmp", "two.dots.tmp", "spa ce.tmp"}) {
      machine.WriteFile(std::string("TMP/") + name, "data");
    }
    // A directory whose name fits *.TMP, so that only the attribute decides whether that pattern
    // finds it.
    machine.MakeDirectory("TMP/SUBDIR.TMP");
  }
  // GoogleTest builds a new fixture for each test, so files deleted or added in one test do not
  // reach the next.
  ScriptedMachine machine;
};

TEST_F(DirectorySearch, MatchesVisibleNamesWithTheWildcards) {
  // "*" alone stands for names without an extension and finds README only, while "*.*" finds names
  // with and without one. In _T00?.T* the third character of _T10.TMP fails to match. Attribute
  // 10h adds directories to the files instead of selecting directories alone.
  const struct {
    const char* pattern;
    std::uint16_t attributes;
    std::set<std::string> names;
  } cases[] = {
      {"C:\\TMP\\*.TMP", 0, {"_T001.TMP", "_T002.TMP", "_T10.TMP"}},
      {"C:\\TMP\\_T00?.T*", 0, {"_T001.TMP", "_T002.TMP", "_T003.TXT"}},
      {"C:\\TMP\\*", 0, {"README"}},
      {"C:\\TMP\\*.*", 0, {"_T001.TMP", "_T002.TMP", "_T003.TXT", "_T10.TMP", "README"}},
      {"C:\\TMP\\*.TMP", 0x10, {"_T001.TMP", "_T002.TMP", "_T10.TMP", "SUBDIR.TMP"}},
      {"c:/tmp/_t002.TMP", 0, {"_T002.TMP"}},  // no wildcard: the one file, upper-cased
      {"C:\\TMP\\SUBDIR.TMP", 0, {}},          // a directory needs attribute 10h
      // A host file named exactly, but by no name DOS can show: not found.
      {"C:\\TMP\\a_long_name.tmp", 0, {}},
      {"C:\\TMP\\two.dots.tmp", 0, {}},
      {"C:\\TMP\\.hidden.tmp", 0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sorted(Search(machine.dos(), c.pattern, c.attributes)), c.names) << c.pattern;
  }
}

TEST_F(DirectorySearch, NothingFoundAndMissingDirectories) {
  Dos& dos = machine.dos();
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  EXPECT_EQ(dos.FindFirst("C:\\TMP\\*.XYZ", 0).error, DosError::kNoMoreFiles);
  // This is a_long_name with a dot put after its eighth character. The shortened form must not
  // lead to the host file a_long_name.tmp.
  EXPECT_EQ(dos.FindFirst("C:\\TMP\\A_LONG_N.AME", 0).error, DosError::kNoMoreFiles);
  EXPECT_EQ(dos.FindFirst("C:\\NODIR\\*.TMP", 0).error, DosError::kPathNotFound);
  // Wildcards count in the last component only: T* would fit the existing TMP, yet as a directory
  // it is not found.
  EXPECT_EQ(dos.FindFirst("C:\\T*\\*.TMP", 0).error, DosError::kPathNotFound);
  // The searches before this one all failed, so there is nothing to go on from.
  EXPECT_EQ(dos.FindNext().error, DosError::kNoMoreFiles);
}

TEST_F(DirectorySearch, FillsTheTransferArea) {
  // Replaces all permission bits, leaving none for writing; this is what brings the read-only bit,
  // 01h, into the attribute beside archive, 20h.
  std::filesystem::permissions(machine.HostPath("TMP/_T001.TMP"),
                               std::filesystem::perms::owner_read);
  Dos& dos = machine.dos();
  std::array<std::uint8_t, kFindBufferSize> area;
  // A filler other than zero shows that the zeros checked below were written by the search and
  // were not there before.
  area.fill(0xEE);
  dos.SetTransferArea(area);
  ASSERT_TRUE(dos.FindFirst("C:\\TMP\\_T001.TMP", 0));
  EXPECT_EQ(area[kFindAttributeOffset], 0x21);  // archive, read-only
  // The size is stored low byte first, so the loop starts at the highest byte: 04 00 00 00 gives
  // 4, the length of "data".
  std::uint32_t size = 0;
  for (int i = 3; i >= 0; --i)
    size = size << 8 | area[kFindSizeOffset + static_cast<std::size_t>(i)];
  EXPECT_EQ(size, 4u);
  const std::uint16_t date =
      static_cast<std::uint16_t>(area[kFindDateOffset] | area[kFindDateOffset + 1] << 8);
  // The upper seven bits of a DOS date count the years from 1980, so 40 stands for 2020.
  EXPECT_GE(date >> 9, 40);  // 2020 or later
  EXPECT_EQ(FoundName(area), "_T001.TMP");
  // "_T001.TMP" has nine characters, so its zero byte is at offset 9, and the rest of the area
  // must be zero too.
  EXPECT_EQ(area[kFindNameOffset + 9], 0);
  for (std::size_t i = kFindNameOffset + 10; i < kFindBufferSize; ++i) EXPECT_EQ(area[i], 0) << i;
}

// The area begins with the state a search goes on from: the drive (1 for
// A:), the pattern as an eleven-byte blank-padded name and extension, the
// attributes, the entry's place in the search and the search's number.
TEST_F(DirectorySearch, TheAreaKeepsTheSearchStateBeforeTheEntry) {
  Dos& dos = machine.dos();
  // Short names are padded with blanks and letters are stored in upper case, but a * is kept as it
  // is and not spread out into question marks: *.* becomes "*", seven blanks, "*", two blanks.
  const struct {
    const char* pattern;
    std::uint16_t attributes;
    const char* state;  // the pattern bytes, 1 to 11
  } cases[] = {
      {"C:\\TMP\\_T001.TMP", 0, "_T001   TMP"}, {"c:\\tmp\\_t002.tmp", 0x06, "_T002   TMP"},
      {"C:\\TMP\\README", 0, "README     "},    {"C:\\TMP\\_T00?.T*", 0x16, "_T00?   T* "},
      {"C:\\TMP\\*.*", 0x10, "*       *  "},
  };
  // Starting from 0 also demands that the first search has a number above 0.
  std::uint32_t lastId = 0;
  for (const auto& c : cases) {
    std::array<std::uint8_t, kFindBufferSize> area;
    area.fill(0xEE);
    dos.SetTransferArea(area);
    ASSERT_TRUE(dos.FindFirst(c.pattern, c.attributes)) << c.pattern;
    EXPECT_EQ(area[0], 3) << c.pattern;
    EXPECT_EQ(std::string(area.begin() + 1, area.begin() + 12), c.state) << c.pattern;
    EXPECT_EQ(area[12], c.attributes) << c.pattern;
    EXPECT_EQ(area[13] | area[14] << 8, 0) << c.pattern;
    const std::uint32_t id =
        static_cast<std::uint32_t>(area[15] | area[16] << 8 | area[17] << 16 | area[18] << 24);
    EXPECT_GT(id, lastId) << c.pattern;  // a new number for each search
    lastId = id;
    EXPECT_EQ(area[19], 0) << c.pattern;
    EXPECT_EQ(area[20], 0) << c.pattern;
  }
  // 4Fh keeps the state and counts the place on.
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  ASSERT_TRUE(dos.FindFirst("C:\\TMP\\*.TMP", 0));
  // A copy, because FindNext writes into the same area and the comparison needs the state before
  // it.
  const std::array<std::uint8_t, kFindBufferSize> first = area;
  ASSERT_TRUE(dos.FindNext());
  EXPECT_TRUE(std::equal(area.begin(), area.begin() + 13, first.begin()));
  EXPECT_EQ(area[13] | area[14] << 8, 1);
  EXPECT_TRUE(std::equal(area.begin() + 15, area.begin() + 21, first.begin() + 15));
}

// Each found file shows its own modification date and time, also when one
// search follows another for files of different times.
TEST_F(DirectorySearch, EachFileShowsItsOwnDateAndTime) {
  namespace fs = std::filesystem;
  machine.WriteFile("TMP/OLD.DAT", "o");
  machine.WriteFile("TMP/NEW.DAT", "n");
  const auto now = fs::file_time_type::clock::now();
  // 400 days put the two files on different dates whatever today is, and the 3 hours make the time
  // of day differ as well.
  fs::last_write_time(machine.HostPath("TMP/OLD.DAT"), now - std::chrono::hours(24 * 400 + 3));
  fs::last_write_time(machine.HostPath("TMP/NEW.DAT"), now);
  Dos& dos = machine.dos();
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  // Packs the date above the time, so that a later stamp is a larger number. The check inside is
  // an EXPECT because an ASSERT returns without a value, which a lambda that returns one does not
  // allow.
  auto stamp = [&](std::string_view path) {
    EXPECT_TRUE(dos.FindFirst(path, 0)) << path;
    return static_cast<std::uint32_t>(area[kFindDateOffset] | area[kFindDateOffset + 1] << 8)
               << 16 |
           static_cast<std::uint32_t>(area[kFindTimeOffset] | area[kFindTimeOffset + 1] << 8);
  };
  const std::uint32_t old = stamp("C:\\TMP\\OLD.DAT");
  const std::uint32_t young = stamp("C:\\TMP\\NEW.DAT");
  EXPECT_LT(old >> 16, young >> 16);  // a year apart
  // Asking again in turn would show a date or time left over from the search for the other file.
  EXPECT_EQ(stamp("C:\\TMP\\OLD.DAT"), old);
  EXPECT_EQ(stamp("C:\\TMP\\NEW.DAT"), young);
}

TEST_F(DirectorySearch, TheOrderIsStableWhileFilesAreDeleted) {
  Dos& dos = machine.dos();
  const std::vector<std::string> before = Search(dos, "C:\\TMP\\*.*");
  std::array<std::uint8_t, kFindBufferSize> area{};
  dos.SetTransferArea(area);
  std::vector<std::string> deleted;
  for (DosStatus status = dos.FindFirst("C:\\TMP\\*.*", 0); status; status = dos.FindNext()) {
    deleted.push_back(FoundName(area));
    // Deletes the entry just found while the search is still going; a search that counted its
    // place in a freshly read directory would skip files here.
    ASSERT_TRUE(dos.Delete("C:\\TMP\\" + deleted.back()));
  }
  EXPECT_EQ(deleted, before);
  EXPECT_TRUE(Search(dos, "C:\\TMP\\*.*").empty());
  EXPECT_TRUE(machine.Exists("TMP/.hidden.tmp"));
  EXPECT_TRUE(machine.Exists("TMP/a_long_name.tmp"));
}

}  // namespace
}  // namespace morvalen::machine
