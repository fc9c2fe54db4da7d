// Any typed line must scan without a fault, give a known error or a value
// with a scan position inside the line, and scan the same way twice.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "console/item_scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvalen::ScanInteger;
  // A typed line is at most 255 characters, followed by its NUL.
  if (size > 255) size = 255;
  std::vector<std::uint8_t> line(data, data + size);
  line.push_back(0);
  std::size_t position = 0;
  for (int item = 0; item < 8 && position < line.size(); ++item) {
    const auto first = ScanInteger(line, position);
    const auto second = ScanInteger(line, position);
    if (first.error != second.error || first.value != second.value || first.next != second.next) {
      std::abort();
    }
    if (first.error != 0 && first.error != 6 && first.error != 13) std::abort();
    if (first.error != 0) break;
    if (first.next < position || first.next >= line.size()) std::abort();
    const std::uint8_t c = line[first.next];
    const std::uint8_t upper = (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c;
    if (first.nextChar != (c == 0 ? 0 : upper)) std::abort();
    if (first.nextChar != ',') break;
    position = first.next + 1;
  }
  return 0;
}
