// The flat table a listing finds its names by: every entry stored stays
// found under its hash, and only those, whatever order entries come and go
// in, including runs of slots that wrap round the end of the table.
#include "machine/paths/name_hash_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace morvalen::machine {
namespace {

std::vector<std::uint32_t> Found(const NameHashSlots& slots, std::uint64_t hash) {
  std::vector<std::uint32_t> found;
  slots.ForEach(hash, [&](std::uint32_t index) { found.push_back(index); });
  std::sort(found.begin(), found.end());
  return found;
}

// Every hash the reference holds finds exactly its live indexes.
void ExpectSame(const NameHashSlots& slots, const std::multimap<std::uint64_t, std::uint32_t>& ref,
                std::uint64_t hashes) {
  ASSERT_EQ(slots.size(), ref.size());
  for (std::uint64_t hash = 0; hash < hashes; ++hash) {
    std::vector<std::uint32_t> want;
    const auto [first, last] = ref.equal_range(hash);
    for (auto it = first; it != last; ++it) want.push_back(it->second);
    std::sort(want.begin(), want.end());
    ASSERT_EQ(Found(slots, hash), want) << "hash " << hash;
  }
}

TEST(NameHashSlots, FindsWhatStaysAcrossInsertsAndErasesInAnyOrder) {
  // Few distinct hashes and a small table: long probe runs, shared hashes,
  // erases from the middle of a run and runs that wrap round the end.
  const struct {
    std::uint64_t hashes;
    std::size_t reserve;
    unsigned seed;
  } cases[] = {{7, 0, 1}, {40, 0, 2}, {40, 300, 3}, {1000, 16, 4}};
  for (const auto& c : cases) {
    NameHashSlots slots;
    slots.Reserve(c.reserve);
    std::multimap<std::uint64_t, std::uint32_t> ref;
    std::mt19937 random(c.seed);
    std::uint32_t nextIndex = 0;
    for (int step = 0; step < 3000; ++step) {
      const std::uint64_t hash = random() % c.hashes;
      // Inserts win while the table is small, erases once it has grown.
      if (ref.size() < 20 || random() % 3 != 0) {
        if (ref.size() < 150) {
          slots.Insert(hash, nextIndex);
          ref.emplace(hash, nextIndex++);
        }
      } else {
        auto victim = ref.begin();
        std::advance(victim, static_cast<long>(random() % ref.size()));
        const std::uint32_t index = victim->second;
        slots.EraseIf(victim->first, [&](std::uint32_t at) { return at == index; });
        ref.erase(victim);
      }
      ASSERT_NO_FATAL_FAILURE(ExpectSame(slots, ref, c.hashes)) << "step " << step;
    }
  }
}

TEST(NameHashSlots, EraseIfDropsEveryMatchUnderTheHashAndNoOther) {
  NameHashSlots slots;
  for (std::uint32_t index = 0; index < 12; ++index) slots.Insert(index % 3, index);
  slots.EraseIf(1, [](std::uint32_t index) { return index != 7; });
  EXPECT_EQ(Found(slots, 1), (std::vector<std::uint32_t>{7}));
  EXPECT_EQ(Found(slots, 0), (std::vector<std::uint32_t>{0, 3, 6, 9}));
  EXPECT_EQ(Found(slots, 2), (std::vector<std::uint32_t>{2, 5, 8, 11}));
  EXPECT_EQ(slots.size(), 9U);
  EXPECT_TRUE(Found(slots, 5).empty());
}

TEST(UpperNameHash, TwoBytesHashAlikeExactlyWhenTheyAreEqualIgnoringTheCaseOfAToZ) {
  // Every pair of byte values, at places in the first word, at its end, in
  // the second word and in a last word of its own, of names of several
  // lengths: the case is folded for a-z alone (not for '@'/'`', '['/'{',
  // nor for bytes with the top bit set).
  const auto upper = [](unsigned byte) { return byte >= 'a' && byte <= 'z' ? byte - 32 : byte; };
  const struct {
    std::string name;
    std::size_t at;
  } cases[] = {{"x", 0},
               {"_T001.TMP", 0},
               {"_T001.TMP", 7},
               {"_T001.TMP", 8},
               {"record-file-scratch", 12},
               {"record-file-scratch-sp", 15}};
  for (const auto& c : cases) {
    std::vector<std::uint64_t> hashes(256);
    for (unsigned byte = 0; byte < 256; ++byte) {
      std::string name = c.name;
      name[c.at] = static_cast<char>(byte);
      hashes[byte] = UpperNameHash(name);
    }
    for (unsigned a = 0; a < 256; ++a) {
      for (unsigned b = 0; b < 256; ++b) {
        ASSERT_EQ(hashes[a] == hashes[b], upper(a) == upper(b))
            << c.name << " at " << c.at << ": " << a << " and " << b;
      }
    }
  }
}

TEST(UpperNameHash, NamesOfDifferentLengthsOrOrderHashApart) {
  // The zero bytes that fill the last word do not make a name the same as
  // a longer one, and the words are not taken in any order.
  EXPECT_NE(UpperNameHash("AB"), UpperNameHash(std::string("AB\0", 3)));
  EXPECT_NE(UpperNameHash("ABCDEFGH"), UpperNameHash(std::string("ABCDEFGH\0", 9)));
  EXPECT_NE(UpperNameHash("ABCDEFGHIJKLMNOP"), UpperNameHash("IJKLMNOPABCDEFGH"));
  EXPECT_EQ(UpperNameHash("record-file-SCRATCH.dat"), UpperNameHash("RECORD-FILE-scratch.DAT"));
  EXPECT_NE(UpperNameHash(""), UpperNameHash(std::string("\0", 1)));
}

}  // namespace
}  // namespace morvalen::machine
