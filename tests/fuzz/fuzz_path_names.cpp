// Any name must normalise without a fault: either error 64 or 68, or a path
// of the form drive, colon, separator, at most 128 characters with its NUL
// inside PathBuffer, made of 8.3 components of allowed characters. Nothing is
// written past PathBuffer. A run-time device name must be one of the table's,
// and opening it never overruns the buffer either.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>

#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/file_table.h"
#include "files/open_file.h"
#include "files/path_names.h"
#include "machine/disk/host_dos.h"
#include "machine/terminal/memory_video.h"
#include "support/scripted_keyboard.h"

namespace {

using namespace morvalen;

// Drive C: on a fresh directory, the current directory "WORK" inside it.
class FuzzMachine final : public machine::Machine {
 public:
  // Members are initialised in the order of their declaration, so root_ has to stay declared
  // before dos_: Configure reads the path, and the directory must exist by then.
  FuzzMachine() : root_(MakeRoot()), dos_(Configure(root_)) {}
  ~FuzzMachine() override {
    std::error_code error;
    // The overload with an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::filesystem::remove_all(root_, error);
  }
  machine::Dos& dos() override { return dos_; }
  machine::Video& video() override { return video_; }
  machine::Keyboard& keyboard() override { return keys_; }
  machine::BiosData& bios() override { return bios_; }

 private:
  static std::filesystem::path MakeRoot() {
    std::random_device seed;
    // Two random numbers in the name keep fuzz processes that run side by side out of each other's
    // directory.
    const auto root = std::filesystem::temp_directory_path() /
                      ("morvalen-fuzz-" + std::to_string(seed()) + std::to_string(seed()));
    std::filesystem::create_directories(root / "WORK");
    return root;
  }
  static machine::HostDosConfig Configure(const std::filesystem::path& root) {
    machine::HostDosConfig config;
    // Drives count from A: at index 0, so index 2 is C:.
    config.drives[2] = root.string();
    config.workingDirectory = (root / "WORK").string();
    // Nothing in this test should end the program, so a request to exit counts as a failure.
    config.exit = [](std::uint8_t) { std::abort(); };
    return config;
  }
  std::filesystem::path root_;
  machine::MemoryVideo video_;
  machine::ScriptedKeyboard keys_;
  machine::BiosData bios_;
  machine::HostDos dos_;
};

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Aborts unless the component is a valid 8.3 name in upper case. An empty component passes, as the
// root path "C:\" has one after its separator.
void CheckComponent(std::string_view component) {
  if (component == "." || component == "..") std::abort();
  const std::size_t dot = component.find('.');
  const std::string_view name = component.substr(0, dot);
  if (name.size() > 8) std::abort();
  if (dot != std::string_view::npos) {
    const std::string_view extension = component.substr(dot + 1);
    // ".TXT" fails for its empty name and "A.B.C" for the second dot, found in the extension
    // "B.C". "A." passes with an empty extension.
    if (name.empty() || extension.size() > 3 || extension.find('.') != std::string_view::npos) {
      std::abort();
    }
  }
  for (char c : component) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
    // taken for control characters.
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
    if (std::string_view("\"+,:;<=>[]|").find(c) != std::string_view::npos) std::abort();
    if (c >= 'a' && c <= 'z') std::abort();
  }
}

void CheckNormalized(const Runtime& rt, const NormalizedPath& result) {
  const PathBuffer& buffer = rt.files.pathBuffer;
  const std::string_view path = result.path;
  // The length is checked first because the lines below index the path and the buffer by it.
  if (path.size() > kMaxPathLength || path.size() < 3) std::abort();
  // The result has to be a view of PathBuffer itself, not of a copy, with the NUL right behind it.
  if (path.data() != buffer.data() || buffer[path.size()] != '\0') std::abort();
  if (path[1] != ':' || !IsSeparator(path[2])) std::abort();
  // The index may equal the length: in "C:\" both are 3, and the last component is empty.
  if (result.lastComponent < 3 || result.lastComponent > path.size()) std::abort();
  if (!IsSeparator(path[result.lastComponent - 1])) std::abort();
  std::size_t start = 3;
  // The loop runs one step past the last character so that the final component is checked too. In
  // "C:\AB\C" it checks "AB" at index 5 and "C" at index 7.
  for (std::size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      CheckComponent(path.substr(start, i - start));
      start = i + 1;
    }
  }
}

// Code 0 means no device name. Codes -1 to -9 select table entries 0 to 8, so -3 is entry 2. The
// four characters before the colon must match that entry regardless of case; what follows the
// colon is free.
void CheckDeviceCode(std::string_view name, std::int8_t code) {
  if (code == 0) return;
  if (code < -9 || code > -1 || name.size() < 5 || name[4] != ':') std::abort();
  const std::string_view expected = kDeviceNameTable[static_cast<std::size_t>(-code - 1)].name;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = name[i];
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
    if (upper != expected[i]) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the directory is made once per process and shared by all inputs, while each input
  // gets a fresh Runtime.
  static FuzzMachine machine;
  Runtime rt(machine);
  // No start-up runs here, so the DOS version is set by hand.
  rt.frame.dosMajorVersion = 5;
  // The cut at 300 still leaves names well over the 128 characters a path may have.
  const std::string name(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 300));

  // What lies behind PathBuffer in the file table must stay untouched.
  rt.files.findBuffer.fill(0xA5);
  const auto findBufferIntact = [&rt] {
    return std::all_of(rt.files.findBuffer.begin(), rt.files.findBuffer.end(),
                       [](std::uint8_t b) { return b == 0xA5; });
  };

  try {
    CheckNormalized(rt, NormalizePath(rt, name));
  } catch (const RaisedError& error) {
    if (error.code() != 64 && error.code() != 68) std::abort();
  }
  if (!findBufferIntact()) std::abort();

  const std::int8_t code = LookupDeviceName(name);
  CheckDeviceCode(name, code);
  if (code != 0) {
    try {
      OpenFile(rt, std::string_view(name), 1, 36, 4);
      std::abort();  // no run-time device can be opened here
    } catch (const RaisedError& error) {
      if (error.code() != 64 && error.code() != 68) std::abort();
      const PathBuffer& buffer = rt.files.pathBuffer;
      // With error 68 the name must stand in PathBuffer exactly as given, case included, and end
      // in a NUL. After error 64 the contents are not checked.
      if (error.code() == 68 &&
          (std::string_view(buffer.data(), name.size()) != name || buffer[name.size()] != '\0')) {
        std::abort();
      }
    }
    if (!findBufferIntact()) std::abort();
  }
  return 0;
}
