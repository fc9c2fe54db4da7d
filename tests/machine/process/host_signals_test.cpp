// What the signal handlers ask of the machine, in which order, and when: a
// signal sent inside a signal section waits for its end; an abort, raised
// by the code that runs, cannot wait, and puts the terminal back even from
// inside a section (without writing out a state half changed); once the
// handling is detached, at the process's end, a signal asks nothing of the
// machine. Each case runs in a child process of its own, whose end is the
// signal's.
#include "machine/process/host_signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "machine/process/host_process.h"

namespace morvalen::machine {
namespace {

// Notes each request of the handlers as one letter on a pipe: W (write
// out), P (put the terminal back).
class NotingClient final : public SignalClient {
 public:
  explicit NotingClient(int fd) : fd_(fd) {}
  void WriteOutNow() noexcept override { Note('W'); }
  void PutTerminalBackNow() noexcept override { Note('P'); }
  void ResumeTerminalNow() noexcept override { Note('R'); }
  void Note(char letter) const noexcept {
    if (::write(fd_, &letter, 1) != 1) return;
  }

 private:
  int fd_;
};

enum class Raise { kAbort, kTerminate };

struct Case {
  const char* name;
  Raise raise;
  bool inSection;
  std::string notes;  // M: the code went on after the raise
  int signal;
  bool detached = false;  // the handling was detached before the raise
};

TEST(SignalHandlers, AnAbortPutsTheTerminalBackEvenInsideASection) {
  const Case cases[] = {
      {"abort outside a section", Raise::kAbort, false, "WP", SIGABRT},
      {"abort inside a section", Raise::kAbort, true, "P", SIGABRT},
      {"SIGTERM outside a section", Raise::kTerminate, false, "WP", SIGTERM},
      {"SIGTERM inside a section waits for its end", Raise::kTerminate, true, "MWP", SIGTERM},
      // At the process's end the client is gone: the signal ends the
      // process as it would have, asking nothing of it.
      {"SIGTERM after the detach", Raise::kTerminate, false, "", SIGTERM, true},
      {"abort after the detach", Raise::kAbort, false, "", SIGABRT, true},
  };
  for (const Case& c : cases) {
    HostPipe notes = HostPipe::Make();
    ASSERT_TRUE(notes.reading.valid());
    const int status = RunInChild([&] {
      const rlimit noCore{0, 0};
      ::setrlimit(RLIMIT_CORE, &noCore);
      NotingClient client(notes.writing.fd());
      SignalHandling handling(client);
      if (c.detached) handling.Detach();
      const auto raise = [&] {
        if (c.raise == Raise::kAbort) std::abort();
        std::raise(SIGTERM);
        client.Note('M');
      };
      if (c.inSection) {
        const SignalSection section;
        raise();
      } else {
        raise();
      }
      return 0;
    });
    notes.writing = HostFile();
    std::string seen;
    char letter = 0;
    while (::read(notes.reading.fd(), &letter, 1) == 1) seen += letter;
    EXPECT_EQ(status, 256 + c.signal) << c.name;
    EXPECT_EQ(seen, c.notes) << c.name;
  }
}

}  // namespace
}  // namespace morvalen::machine
