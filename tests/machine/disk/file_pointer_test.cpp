// The pointer of a file the machine opened is kept by the machine: moves
// (42h) from the start, from the pointer and from the end, reads and writes
// at the pointer, and a write of 0 bytes that cuts the file there, all as
// the host file shows them.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/byte_span.h"
#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::Bytes;
using testing::ScriptedMachine;

TEST(FilePointer, MovesReadsWritesAndCutsAsTheHostFileShows) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  const auto created = dos.Create("C:\\P.DAT", 0);
  ASSERT_TRUE(created);
  const Handle h = created.value;

  const struct {
    SeekMethod method;
    std::int32_t offset;
    std::string write;  // written after the move
    std::uint32_t position;
    std::string file;  // the host file afterwards
  } steps[] = {
      {SeekMethod::kFromStart, 0, "abcdef", 0, "abcdef"},
      {SeekMethod::kFromStart, 2, "XY", 2, "abXYef"},
      {SeekMethod::kFromCurrent, 1, "Z", 5, "abXYeZ"},
      {SeekMethod::kFromEnd, 0, "", 6, "abXYeZ"},
      {SeekMethod::kFromEnd, 2, "!", 8, std::string("abXYeZ\0\0!", 9)},
      {SeekMethod::kFromCurrent, -4, "", 5, std::string("abXYeZ\0\0!", 9)},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.file);
    const auto moved = dos.Seek(h, step.method, step.offset);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved.value, step.position);
    if (!step.write.empty()) {
      EXPECT_EQ(dos.Write(h, Bytes(step.write)).value, step.write.size());
    }
    EXPECT_EQ(machine.ReadFile("P.DAT"), step.file);
  }

  // A move before the start fails and leaves the pointer where it was.
  EXPECT_EQ(dos.Seek(h, SeekMethod::kFromCurrent, -20).error, DosError::kGeneralFailure);
  EXPECT_EQ(dos.Seek(h, SeekMethod::kFromCurrent, 0).value, 5u);

  // A write of no bytes cuts the file at the pointer.
  ASSERT_TRUE(dos.Seek(h, SeekMethod::kFromStart, 3));
  EXPECT_EQ(dos.Write(h, {}).value, 0u);
  EXPECT_EQ(machine.ReadFile("P.DAT"), "abX");
  ASSERT_TRUE(dos.Close(h));

  // Reads start at the pointer of the new handle and move it.
  const auto opened = dos.Open("C:\\P.DAT", 0x00);
  ASSERT_TRUE(opened);
  std::array<std::uint8_t, 8> buffer{};
  ASSERT_TRUE(dos.Seek(opened.value, SeekMethod::kFromStart, 1));
  EXPECT_EQ(dos.Read(opened.value, std::span(buffer).first(1)).value, 1u);
  EXPECT_EQ(buffer[0], 'b');
  EXPECT_EQ(dos.Read(opened.value, buffer).value, 1u);
  EXPECT_EQ(buffer[0], 'X');
  EXPECT_EQ(dos.Read(opened.value, buffer).value, 0u);
  EXPECT_EQ(dos.Seek(opened.value, SeekMethod::kFromCurrent, 0).value, 3u);
  ASSERT_TRUE(dos.Close(opened.value));
}

// One write takes at most FFFFh bytes, to a file as to standard output.
TEST(FilePointer, AWriteTakesAtMostFFFFhBytes) {
  ScriptedMachine machine;
  Dos& dos = machine.dos();
  const auto created = dos.Create("C:\\BIG.DAT", 0);
  ASSERT_TRUE(created);
  const std::string bytes(70000, 'b');
  EXPECT_EQ(dos.Write(created.value, Bytes(bytes)).value, 0xFFFF);
  EXPECT_EQ(dos.Seek(created.value, SeekMethod::kFromCurrent, 0).value, 0xFFFFu);
  EXPECT_EQ(machine.ReadFile("BIG.DAT").value_or("").size(), 0xFFFFu);
  EXPECT_EQ(dos.Write(1, Bytes(bytes)).value, 0xFFFF);
  EXPECT_EQ(machine.Output().size(), 0xFFFFu);
}

}  // namespace
}  // namespace morvalen::machine
