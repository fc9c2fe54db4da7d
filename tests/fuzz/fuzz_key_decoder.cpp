// Any byte stream decodes without a fault; no byte gives more than one key
// of its own; and a pause where no sequence is unfinished changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "machine/terminal/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using morvalen::machine::KeyDecoder;
  KeyDecoder plain;
  std::vector<std::uint16_t> a;
  for (std::size_t i = 0; i < size; ++i) plain.Feed(data[i], a);
  plain.Pause(a);
  if (plain.Pending()) std::abort();
  if (a.size() > size) std::abort();

  KeyDecoder paused;
  std::vector<std::uint16_t> b;
  for (std::size_t i = 0; i < size; ++i) {
    paused.Feed(data[i], b);
    if (!paused.Pending()) paused.Pause(b);
  }
  paused.Pause(b);
  if (a != b) std::abort();
  return 0;
}
