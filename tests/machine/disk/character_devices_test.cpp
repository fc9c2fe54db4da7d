// A character device opened by its path, as a drive's file: the machine
// opens every file without waiting (a FIFO must not block the open), and a
// device it keeps is then read as the program expects, waiting until data
// comes rather than failing because none is there yet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/scripted_machine.h"

namespace morvalen::machine {
namespace {

using testing::ScriptedMachine;

TEST(CharacterDevices, APseudoTerminalWaitsForData) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::filesystem::path terminal = ptsname(master);
  ScriptedMachine machine({.hostDrives = {{'D', terminal.parent_path().string()}}});
  Dos& dos = machine.dos();
  const auto opened = dos.Open("D:\\" + terminal.filename().string(), 0x00);
  ASSERT_TRUE(opened);
  // The data comes only once the read is waiting for it.
  std::thread other([master] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(write(master, "data\n", 5), 5);
  });
  std::array<std::uint8_t, 16> buffer{};
  const auto got = dos.Read(opened.value, buffer);
  other.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + got.value), "data\n");
  EXPECT_TRUE(dos.Close(opened.value));
  close(master);
}

}  // namespace
}  // namespace morvalen::machine
