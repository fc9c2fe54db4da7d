/*
 * Turns a name into a full DOS path, or into the first fault met, in one pass from left to right.
 * ReadDosPath writes the drive and, for a relative name, the current directory through PutPrefix,
 * then calls StartComponent and feeds the rest to Take one character at a time. The state of the
 * current component decides whether a character is written, dropped or refused. Finish must come
 * last, since a "." or ".." at the end has no separator behind it to settle it.
 */
#include "machine/paths/dos_path_rules.h"

#include "machine/paths/dos_names.h"

namespace morvalen::machine {
namespace {

constexpr std::string_view kRefusedNameChars = "\"+,:;<=>[]|";
constexpr std::size_t kRootSeparator = 2;  // "X:\": the separator after the drive
constexpr int kMaxNameChars = 8;
constexpr int kMaxExtensionChars = 3;

char ToUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool IsRefused(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
  // control characters.
  return static_cast<unsigned char>(c) < 0x20 ||
         kRefusedNameChars.find(c) != std::string_view::npos;
}

// The path built one character at a time, as the run-time builds it; the
// first fault stops the reading.
class Reader {
 public:
  explicit Reader(std::string_view name) : name_(name) {}

  bool failed() const { return reading_.fault != DosNameFault::kNone; }

  void PutPrefix(char c) {
    if (failed()) return;
    if (path().size() >= kDosPathLimit) return Fail(DosNameFault::kTooLong, componentBegin_);
    path().push_back(c);
  }

  void Put(char c) {
    if (failed()) return;
    if (path().size() + 1 > kDosPathLimit) return Fail(DosNameFault::kTooLong, componentBegin_);
    path().push_back(c);
  }

  void StartComponent(std::size_t begin) {
    componentStart_ = path().size();
    componentBegin_ = begin;
    component_ = Component{};
  }

  void Take(std::size_t at) {
    const char typed = name_[at];
    if (IsSeparator(typed)) {
      // A "." or ".." taken out leaves the path ending in the separator before it, so putting the
      // typed one too would double it.
      if (!FinishComponent()) Put(typed);
      StartComponent(at + 1);
      return;
    }
    if (IsRefused(typed)) {
      reading_.character = typed;
      return Fail(DosNameFault::kRefusedCharacter, componentBegin_);
    }
    const char c = ToUpper(typed);
    Component& k = component_;
    if (k.dots > 0) {
      if (c != '.' || k.dots == 2) return Fail(DosNameFault::kLeadingDot, componentBegin_);
      Put(c);
      k.dots = 2;
      return;
    }
    if (c == '.') {
      if (k.empty) {
        Put(c);
        k.dots = 1;
        k.empty = false;
        return;
      }
      if (k.hasDot) {
        return Fail(k.insertedDot ? DosNameFault::kDotAfterLongName : DosNameFault::kSecondDot,
                    componentBegin_);
      }
      Put(c);
      k.hasDot = true;
      return;
    }
    k.empty = false;
    if (!k.hasDot) {
      if (k.nameChars < kMaxNameChars) {
        Put(c);
        ++k.nameChars;
        return;
      }
      // The ninth character opens the extension by itself, and whatever exceeds three characters
      // there is dropped without a fault: "abcdefghijklm" becomes "ABCDEFGH.IJK".
      Put('.');
      k.hasDot = true;
      k.insertedDot = true;
    }
    if (k.extensionChars < kMaxExtensionChars) {
      Put(c);
      ++k.extensionChars;
    }
  }

  bool FinishComponent() {
    if (failed() || component_.dots == 0) return false;
    std::string& out = path();
    out.resize(componentStart_);
    if (component_.dots == 2) {
      // The separator before the "..": for "C:\A\B\.." it is at index 6, the scan back stops at
      // index 4, and the path becomes "C:\A\". For "C:\.." it is at index 2, so there is nothing
      // to climb.
      const std::size_t front = componentStart_ - 1;
      if (front <= kRootSeparator) {
        Fail(DosNameFault::kAboveRoot, componentBegin_);
        return true;
      }
      std::size_t previous = front - 1;
      while (previous > kRootSeparator && !IsSeparator(out[previous])) --previous;
      out.resize(previous + 1);
    }
    StartComponent(componentBegin_);
    return true;
  }

  void Fail(DosNameFault fault, std::size_t begin) {
    if (failed()) return;
    reading_.fault = fault;
    std::size_t end = begin;
    while (end < name_.size() && !IsSeparator(name_[end])) ++end;
    reading_.component = std::string(name_.substr(begin, end - begin));
    reading_.path.clear();
  }

  DosPathReading Finish() {
    FinishComponent();
    return std::move(reading_);
  }

 private:
  struct Component {
    bool empty = true;
    int dots = 0;
    bool hasDot = false;
    bool insertedDot = false;
    int nameChars = 0;
    int extensionChars = 0;
  };

  std::string& path() { return reading_.path; }

  std::string_view name_;
  DosPathReading reading_;
  std::size_t componentStart_ = 0;
  std::size_t componentBegin_ = 0;  // where the component begins in the name
  Component component_;
};

}  // namespace

DosPathReading ReadDosPath(std::string_view name, const DriveMounts& drives,
                           std::uint8_t currentDrive) {
  Reader out(name);
  std::size_t next = 0;
  char drive = static_cast<char>('A' + currentDrive);
  if (name.size() >= 2 && name[1] == ':') {
    next = 2;
    drive = ToUpper(name[0]);
  }
  out.PutPrefix(drive);
  out.PutPrefix(':');
  if (next == name.size() || !IsSeparator(name[next])) {
    out.PutPrefix('\\');
    // 47h numbers the drives from 1 (A), 0 standing for the current one.
    const auto number = static_cast<std::uint8_t>(drive - 0x40);
    // A character below "@" wraps round: "1" gives 0xF1 and then drive 0xF0, which no mount can
    // hold, so a relative name there is refused.
    const auto letter = static_cast<std::uint8_t>(number == 0 ? currentDrive : number - 1);
    const std::optional<std::string> directory = drives.CurrentDirectory(letter);
    if (!directory || directory->size() > kCurrentDirectoryLimit) {
      DosPathReading none;
      none.fault = DosNameFault::kNoCurrentDirectory;
      return none;
    }
    // At most 3 + 63 + 1 = 67 characters come before the name, well under the limit of 128.
    for (char c : *directory) out.PutPrefix(c);
    if (!out.failed() && !directory->empty()) out.PutPrefix('\\');
  }
  // Components count from here, yet ".." can still climb into the current directory: "..\x" in
  // "C:\A\B" gives "C:\A\X".
  out.StartComponent(next);
  for (std::size_t at = next; at < name.size() && !out.failed(); ++at) out.Take(at);
  return out.Finish();
}

}  // namespace morvalen::machine
