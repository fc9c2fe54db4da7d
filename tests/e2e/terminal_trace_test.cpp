// A run on a real terminal (tmux) with standard output redirected to a file
// and the trace on: the prompt is in the file while the program waits for
// the typed count, and the trace shows the BIOS calls next to the DOS calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/binary_run.h"
#include "support/tmux_session.h"

namespace morvalen::e2e {
namespace {
namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::TmuxSession;
using testing::WaitUntil;

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

class TerminalTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
  }
  std::string Note(const std::string& name) const { return (notes_.path() / name).string(); }
  TemporaryDirectory temp_;
  TemporaryDirectory notes_;
};

TEST_F(TerminalTraceTest, RedirectedPromptIsWrittenBeforeTheKeysAndTheTraceShowsTheBios) {
  TmuxSession session("TraceRedirected",
                      "env TEMP=" + temp_.path().string() + " MORVALEN_TRACE=" + Note("trace") +
                          " " + MORVALEN_BINARY + " > " + Note("out") + "; echo $? > " +
                          Note("exit.tmp") + "; mv " + Note("exit.tmp") + " " + Note("exit") +
                          "; exec sleep 600");
  ASSERT_TRUE(session.started());
  // No key is sent before the prompt is in the file: the program holds it
  // back only until it waits for the first key.
  ASSERT_TRUE(WaitUntil([&] { return ReadHostFile(Note("out")) == "? "; }))
      << "standard output holds " << ::testing::PrintToString(ReadHostFile(Note("out")));
  session.SendKeys("2", true);
  session.SendKeys("Enter");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(Note("exit")); })) << "the run did not end";
  EXPECT_EQ(std::stoi(ReadHostFile(Note("exit"))), 0);
  EXPECT_TRUE(ReadHostFile(Note("out")).starts_with("? 2\r\n"));

  const std::vector<std::string> trace = LinesOf(ReadHostFile(Note("trace")));
  // The prompt's blank, then the typed keys, in that order.
  const std::size_t prompt = IndexOf(trace, "40h write handle=1 count=1 \" \" -> 1 bytes");
  const std::size_t digit = IndexOf(trace, "int 16h 10h take -> key 0032h");
  const std::size_t enter = IndexOf(trace, "int 16h 10h take -> key 1C0Dh");
  ASSERT_LT(enter, trace.size()) << ::testing::PrintToString(trace);
  EXPECT_LT(prompt, digit);
  EXPECT_LT(digit, enter);
  const auto calls = [&](const std::string& start) {
    return std::count_if(trace.begin(), trace.end(),
                         [&](const std::string& line) { return line.starts_with(start); });
  };
  EXPECT_EQ(calls("int 16h 10h take -> "), 2);
  EXPECT_GE(calls("int 10h 01h cursor shape "), 1);
  EXPECT_GE(calls("int 10h 02h cursor position "), 1);
  // The editor polls once per key; a poll shows only when its answer changes.
  EXPECT_LE(calls("int 16h 11h peek -> "), 4);
  EXPECT_EQ(trace.back(), "4Ch exit code=00h");
}

}  // namespace
}  // namespace morvalen::e2e
