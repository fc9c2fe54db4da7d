// Normalising path names and recognising the run-time device names.
#include "files/path_names.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/error_numbers.h"
#include "core/raise_error.h"
#include "core/runtime.h"
#include "files/file_table.h"
#include "files/path_chars.h"

namespace morvalen {

using path_chars::IsPlain;
using path_chars::IsRefused;
using path_chars::IsSeparator;
using path_chars::kMaxExtensionChars;
using path_chars::kMaxNameChars;
using path_chars::ReadShortName;
using path_chars::ShortName;
using path_chars::ToUpper;

namespace {

constexpr std::size_t kRootSeparator = 2;  // "X:\": the separator after the drive

// Builds the path in PathBuffer, one character at a time, and keeps the state
// of the component being read.
class PathWriter {
 public:
  PathWriter(Runtime& rt, PathBuffer& buffer) : rt_(rt), buffer_(buffer) {}

  // The drive and current-directory prefix: not subject to the 128-character
  // test, but never written past the buffer (the terminator keeps its place).
  void PutPrefix(char c) {
    if (length_ >= kMaxPathLength) RaiseError(rt_, error::kBadFileName);
    buffer_[length_++] = c;
  }

  // A character of the name itself: the path may not grow beyond 128.
  void Put(char c) {
    if (length_ + 1 > kMaxPathLength) RaiseError(rt_, error::kBadFileName);
    buffer_[length_++] = c;
  }

  // Characters of the name itself, upper-cased, as Put would one by one:
  // those that fit before the 128-character limit are written first.
  void PutUpper(std::string_view chars) {
    const std::size_t room = kMaxPathLength - length_;
    const std::size_t count = std::min(room, chars.size());
    // Through locals: a store through a char pointer could change any member.
    char* const out = buffer_.data() + length_;
    const char* const in = chars.data();
    for (std::size_t i = 0; i < count; ++i) out[i] = ToUpper(in[i]);
    length_ += count;
    if (count < chars.size()) RaiseError(rt_, error::kBadFileName);
  }

  // Whether the next character may go to TakePlain: a plain one, in a
  // component that is not "." or "..".
  bool TakesPlain(char c) const { return component_.dots == 0 && IsPlain(c); }

  // Takes the run of plain characters of `name` from `at` on, as Take would
  // one by one, and returns where the run ends. Most of a path is such runs:
  // the name part and the extension are copied in one piece each.
  std::size_t TakePlain(std::string_view name, std::size_t at) {
    const std::size_t size = name.size();
    const char* const chars = name.data();
    std::size_t end = at;
    while (end < size && IsPlain(chars[end])) ++end;
    Component& k = component_;
    k.empty = false;
    if (!k.hasDot) {
      const std::size_t count = std::min(kMaxNameChars - k.nameChars, end - at);
      PutUpper(name.substr(at, count));
      k.nameChars += count;
      at += count;
      if (at == end) return end;
      // The ninth name character starts the extension behind a dot.
      Put('.');
      k.hasDot = true;
    }
    // Characters beyond the extension's third are dropped.
    const std::size_t count = std::min(kMaxExtensionChars - k.extensionChars, end - at);
    PutUpper(name.substr(at, count));
    k.extensionChars += count;
    return end;
  }

  // Takes `name`, the whole of the last component, when it is a short name
  // (ReadShortName) that fits in the buffer: Take and TakePlain would write
  // the same characters one run at a time. Returns false, and writes
  // nothing, for any other name. The component being read must just have
  // started.
  bool TakeShortName(std::string_view name) {
    ShortName read;
    if (!ReadShortName(name, read) || length_ + read.size > kMaxPathLength) return false;
    std::copy_n(read.chars.data(), read.size, buffer_.data() + length_);
    length_ += read.size;
    component_.empty = false;
    component_.hasDot = read.dot < read.size;
    component_.nameChars = read.dot;
    component_.extensionChars = component_.hasDot ? read.size - read.dot - 1 : 0;
    return true;
  }

  // What has been written so far.
  std::string_view Written() const { return std::string_view(buffer_.data(), length_); }

  // Takes up again after the separator that ends `written`, a directory part
  // this writer wrote before (it fits in the buffer).
  void Resume(std::string_view written) {
    std::copy(written.begin(), written.end(), buffer_.begin());
    length_ = written.size();
    StartComponent();
  }

  bool EndsWithBackslash() const { return length_ > 0 && buffer_[length_ - 1] == '\\'; }

  // The next component begins here, after the separator just written.
  void StartComponent() {
    componentStart_ = length_;
    component_ = Component{};
  }

  void Take(char typed) {
    if (IsSeparator(typed)) {
      // A "." or ".." component takes its separator with it.
      if (!FinishComponent()) Put(typed);
      StartComponent();
      return;
    }
    if (IsRefused(typed)) RaiseError(rt_, error::kBadFileName);
    const char c = ToUpper(typed);
    Component& k = component_;

    if (k.dots > 0) {
      // The component so far is "." or "..": only a second dot may follow.
      if (c != '.' || k.dots == 2) RaiseError(rt_, error::kBadFileName);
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
      if (k.hasDot) RaiseError(rt_, error::kBadFileName);
      Put(c);
      k.hasDot = true;
      return;
    }
    if (c == '*' || c == '?') k.wildcard = true;
    k.empty = false;
    if (!k.hasDot) {
      if (k.nameChars < kMaxNameChars) {
        Put(c);
        ++k.nameChars;
        return;
      }
      // The ninth name character starts the extension behind a dot.
      Put('.');
      k.hasDot = true;
    }
    if (k.extensionChars < kMaxExtensionChars) {
      Put(c);
      ++k.extensionChars;
    }
    // Characters beyond the extension's third are dropped.
  }

  // Ends the component being read. A "." component is removed; a ".." is
  // removed with the component before it. Returns true when the component
  // was removed, so that its separator goes with it.
  bool FinishComponent() {
    if (component_.dots == 0) return false;
    length_ = componentStart_;
    if (component_.dots == 2) {
      // componentStart_ - 1 is the separator in front of ".."; the component
      // before it begins after the separator before that one.
      const std::size_t front = componentStart_ - 1;
      if (front <= kRootSeparator) RaiseError(rt_, error::kBadFileName);
      std::size_t previous = front - 1;
      while (previous > kRootSeparator && !IsSeparator(buffer_[previous])) --previous;
      length_ = previous + 1;
    }
    StartComponent();
    return true;
  }

  NormalizedPath Finish() {
    FinishComponent();
    buffer_[length_] = '\0';
    return NormalizedPath{std::string_view(buffer_.data(), length_), componentStart_,
                          component_.wildcard};
  }

 private:
  struct Component {
    bool empty = true;
    int dots = 0;  // 1 or 2 while the component is "." or ".."
    bool hasDot = false;
    std::size_t nameChars = 0;
    std::size_t extensionChars = 0;
    bool wildcard = false;
  };

  Runtime& rt_;
  PathBuffer& buffer_;
  std::size_t length_ = 0;
  std::size_t componentStart_ = 0;
  Component component_;
};

// "\", the drive's current directory and "\" after it: where a relative name
// continues from.
void PutCurrentDirectory(Runtime& rt, PathWriter& out, char drive) {
  out.PutPrefix('\\');
  const auto directory = rt.dos().CurrentDirectory(static_cast<std::uint8_t>(drive - 0x40));
  if (!directory) RaiseError(rt, error::kDeviceUnavailable);
  for (char c : directory.value) out.PutPrefix(c);
  if (!out.EndsWithBackslash()) out.PutPrefix('\\');
}

// Where the last separator of `name` is; `name` holds one.
std::size_t LastSeparator(std::string_view name) {
  std::size_t at = name.size() - 1;
  while (!IsSeparator(name[at])) --at;
  return at;
}

// Reads the characters of `name` from `next` up to `end` into `out`.
void TakeUpTo(PathWriter& out, std::string_view name, std::size_t& next, std::size_t end) {
  while (next < end) {
    if (out.TakesPlain(name[next])) {
      next = out.TakePlain(name, next);
    } else {
      out.Take(name[next++]);
    }
  }
}

}  // namespace

NormalizedPath path_names::NormalizeByReading(Runtime& rt, std::string_view name, char drive,
                                              std::size_t next) {
  NormalizedDirectory& last = rt.files.lastDirectory;
  // The kept directory's place in PathBuffer is written over from here on;
  // it is there again only when this name ends with a component after it.
  last.inPathBuffer = false;
  PathWriter out(rt, rt.files.pathBuffer);
  // A name from the root of its drive reads the same whatever DOS says: its
  // directory part, up to the last separator, is kept for the next name.
  const bool rooted = next < name.size() && IsSeparator(name[next]);
  const std::size_t directoryEnd = rooted ? LastSeparator(name) + 1 : 0;
  if (directoryEnd != 0 && drive == last.drive && name.substr(0, directoryEnd) == last.typed) {
    out.Resume(last.normalized);
    next = directoryEnd;
  } else {
    out.PutPrefix(drive);
    out.PutPrefix(':');
    if (!rooted) PutCurrentDirectory(rt, out, drive);
    out.StartComponent();
    // A separator is never part of a plain run: the reading stops right at
    // the end of the directory part.
    TakeUpTo(out, name, next, directoryEnd);
    if (directoryEnd != 0) {
      last.drive = drive;
      last.typed.assign(name.substr(0, directoryEnd));
      last.normalized.assign(out.Written());
    }
  }
  if (!out.TakeShortName(name.substr(next))) TakeUpTo(out, name, next, name.size());
  const NormalizedPath normalized = out.Finish();
  // A last ".." takes the kept directory's last component with it, and the
  // terminator goes inside the kept directory.
  last.inPathBuffer = directoryEnd != 0 && normalized.lastComponent == last.normalized.size();
  return normalized;
}

std::int8_t LookupDeviceName(std::string_view name) {
  if (name.size() < 5 || name[4] != ':') return 0;
  const std::array<char, 4> head{ToUpper(name[0]), ToUpper(name[1]), ToUpper(name[2]),
                                 ToUpper(name[3])};
  const std::string_view key(head.data(), head.size());
  for (const DeviceName& device : kDeviceNameTable) {
    if (device.name == key) return device.deviceCode;
  }
  return 0;
}

}  // namespace morvalen
