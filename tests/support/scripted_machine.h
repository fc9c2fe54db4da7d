// A whole machine for tests: the host DOS services over a fresh temporary
// directory mounted as drive C: (removed at the end), an in-memory screen,
// scripted keys, standard input from given bytes or the console, standard
// output captured as bytes or sent to the console, the trace kept in
// memory, fault injection in front of DOS, and an exit that throws
// ProcessExit so that a test can run a whole run to its end.
//
// As on the host machine, the program's screen and keyboard trace their BIOS
// calls (the trace is always on here) and a key awaited first writes what
// DOS holds back for standard output; DOS itself uses the screen and the
// scripted keys directly.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "machine/disk/host_dos.h"
#include "machine/disk/memory_arena.h"
#include "machine/flushing_keyboard.h"
#include "machine/machine.h"
#include "machine/process/host_process.h"
#include "machine/terminal/memory_video.h"
#include "machine/trace/tracing_dos.h"
#include "machine/trace/tracing_keyboard.h"
#include "machine/trace/tracing_video.h"
#include "support/faulty_dos.h"
#include "support/host_files.h"
#include "support/process_exit.h"
#include "support/scripted_keyboard.h"
#include "support/teletype_record.h"

namespace morvalen::testing {

// The bytes of a file (at most 64) read through DOS, or "error n" when the
// open fails with DOS error n.
inline std::string ReadThroughDos(machine::Dos& dos, std::string_view path) {
  const auto opened = dos.Open(path, 0x00);
  if (!opened) return "error " + std::to_string(static_cast<unsigned>(opened.error));
  std::array<std::uint8_t, 64> buffer{};
  const auto got = dos.Read(opened.value, buffer);
  dos.Close(opened.value);
  return std::string(buffer.begin(), buffer.begin() + got.value);
}

struct ScriptedMachineOptions {
  // NAME=value entries of the environment block.
  std::vector<std::string> environment{};
  // The current directory as a host path below the root of C: ("work" or
  // "a/b"); created. Empty: the root of C:.
  std::string currentDirectory{};
  // Bytes of standard input; none: standard input is the console.
  std::optional<std::string> input{};
  // Standard output is the console (the screen) instead of captured bytes.
  bool outputToConsole = false;
  std::uint8_t columns = 80;
  std::uint8_t rows = 25;
  machine::ScreenPosition start{24, 0};
  machine::DosVersion version{5, 0};
  // The largest memory block DOS can give the program, in paragraphs (the
  // program's block then starts this far below the top of 640 KB).
  std::uint16_t largestBlock = 0x9800;
  // More drives, each mounted on a directory of its own ("drive-d" for D).
  std::vector<char> extraDrives{};
  // Drives mounted on given host directories ({'D', "/dev"}).
  std::vector<std::pair<char, std::string>> hostDrives{};
  // How the machine learns of changes to host directories.
  machine::ChangeNotice changeNotice = machine::ChangeNotice::kWatch;
  // Route SIGFPE to vector 00h (only one machine at a time can).
  bool routeDivideSignal = false;
};

class ScriptedMachine final : public machine::Machine {
 public:
  explicit ScriptedMachine(ScriptedMachineOptions options = {})
      : options_(std::move(options)),
        disk_(Prepare(tree_.path(), options_)),
        input_(OpenInput(tree_.path(), options_)),
        output_(options_.outputToConsole ? machine::HostFile::OpenDevice("/dev/null")
                                         : machine::HostFile::CreateForWriting(
                                               (tree_.path() / "io" / "stdout").string())),
        screen_(options_.columns, options_.rows, options_.start),
        teletype_(screen_),
        host_(Configure()),
        tracing_(host_, host_.trace()),
        faulty_(tracing_, &host_.vectors(), &host_.trace()) {}

  machine::Dos& dos() override { return faulty_; }
  // The decorators come into being when first asked for: a test that never
  // uses the screen or the keyboard never has them (nor needs a descriptor
  // for the sanitizer to check them at its end).
  machine::Video& video() override {
    if (!tracingScreen_) tracingScreen_.emplace(screen_, host_.trace());
    return *tracingScreen_;
  }
  machine::Keyboard& keyboard() override {
    if (!tracingKeys_) {
      flushingKeys_.emplace(keys_, host_);
      tracingKeys_.emplace(*flushingKeys_, host_.trace(), bios_);
    }
    return *tracingKeys_;
  }
  machine::BiosData& bios() override { return bios_; }
  void NoteConsoleBreak() override { consoleBreakNoted_ = true; }
  bool ConsoleBreakNoted() const { return consoleBreakNoted_; }

  machine::MemoryVideo& screen() { return screen_; }
  machine::ScriptedKeyboard& keys() { return keys_; }
  machine::FaultyDos& faults() { return faulty_; }
  machine::HostDos& host() { return host_; }

  // The host directory of drive C:.
  const std::filesystem::path& disk() const { return disk_; }
  // A host path below the root of C: ("TMP/_T001.TMP").
  std::filesystem::path HostPath(std::string_view relative) const { return disk_ / relative; }
  // Gives a host directory of C: (the disk itself for "") a modification
  // time an hour back, so that the machine trusts its stamp and remembers
  // what it resolved in it.
  void Settle(std::string_view relative) const {
    std::filesystem::last_write_time(
        relative.empty() ? disk_ : HostPath(relative),
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  }
  // The host directory of another drive given in the options.
  std::filesystem::path DriveDirectory(char letter) const {
    return tree_.path() / (std::string("drive-") + static_cast<char>(letter | 0x20));
  }

  void MakeDirectory(std::string_view relative) {
    std::filesystem::create_directories(HostPath(relative));
  }
  void WriteFile(std::string_view relative, std::string_view bytes) {
    const std::filesystem::path path = HostPath(relative);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::optional<std::string> ReadFile(std::string_view relative) const {
    std::ifstream file(HostPath(relative), std::ios::binary);
    if (!file) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  bool Exists(std::string_view relative) const {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(HostPath(relative), error));
  }

  // The bytes that reached standard output so far.
  std::string Output() {
    host_.FlushOutput();
    return OutputOnDisk();
  }
  // The bytes on standard output's descriptor now, without writing what DOS
  // still holds back.
  std::string OutputOnDisk() const {
    std::ifstream file(tree_.path() / "io" / "stdout", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  // The bytes DOS console output wrote to the screen so far (standard
  // output as the console, and 06h then).
  std::string ConsoleOutput() {
    host_.FlushOutput();
    return teletype_.bytes();
  }
  // The trace lines so far, one per service call.
  const std::vector<std::string>& Trace() const { return host_.trace().lines(); }
  void ClearTrace() { host_.trace().Clear(); }

 private:
  static std::filesystem::path Prepare(const std::filesystem::path& root,
                                       const ScriptedMachineOptions& options) {
    std::filesystem::create_directories(root / "io");
    const std::filesystem::path disk = root / "disk";
    std::filesystem::create_directories(disk);
    if (!options.currentDirectory.empty()) {
      std::filesystem::create_directories(disk / options.currentDirectory);
    }
    for (char letter : options.extraDrives) {
      std::filesystem::create_directories(
          root / (std::string("drive-") + static_cast<char>(letter | 0x20)));
    }
    return std::filesystem::canonical(disk);
  }

  static machine::HostFile OpenInput(const std::filesystem::path& root,
                                     const ScriptedMachineOptions& options) {
    if (!options.input) return machine::HostFile::OpenDevice("/dev/null");
    const std::filesystem::path path = root / "io" / "stdin";
    std::ofstream(path, std::ios::binary)
        .write(options.input->data(), static_cast<std::streamsize>(options.input->size()));
    return machine::HostFile::OpenForReading(path.string());
  }

  machine::HostDosConfig Configure() {
    machine::HostDosConfig config;
    config.environment = options_.environment;
    config.drives[2] = disk_.string();
    for (char letter : options_.extraDrives) {
      const auto index = static_cast<std::size_t>((letter & ~0x20) - 'A');
      if (index < config.drives.size())
        config.drives[index] = std::filesystem::canonical(DriveDirectory(letter)).string();
    }
    for (const auto& [letter, directory] : options_.hostDrives) {
      config.drives[static_cast<std::size_t>((letter & ~0x20) - 'A')] = directory;
    }
    config.workingDirectory = (disk_ / options_.currentDirectory).lexically_normal().string();
    config.version = options_.version;
    config.programSegment =
        static_cast<std::uint16_t>(machine::kConventionalTop - options_.largestBlock);
    config.input = machine::StandardHandle{input_.fd(), !options_.input.has_value()};
    config.output = machine::StandardHandle{output_.fd(), options_.outputToConsole};
    config.video = &teletype_;
    config.keyboard = &keys_;
    config.traceInMemory = true;
    config.exit = [](std::uint8_t code) { throw ProcessExit{code}; };
    config.routeDivideSignal = options_.routeDivideSignal;
    config.changeNotice = options_.changeNotice;
    return config;
  }

  TemporaryDirectory tree_{'M'};
  ScriptedMachineOptions options_;
  std::filesystem::path disk_;
  machine::HostFile input_;
  machine::HostFile output_;
  machine::MemoryVideo screen_;
  TeletypeRecord teletype_;
  machine::ScriptedKeyboard keys_;
  machine::BiosData bios_;
  machine::HostDos host_;
  machine::TracingDos tracing_;
  machine::FaultyDos faulty_;
  std::optional<machine::FlushingKeyboard> flushingKeys_;
  std::optional<machine::TracingKeyboard> tracingKeys_;
  std::optional<machine::TracingVideo> tracingScreen_;
  bool consoleBreakNoted_ = false;
};

}  // namespace morvalen::testing
