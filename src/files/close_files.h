// Closing files by number, and closing every open file at once.
#pragma once

#include <cstdint>
#include <span>

namespace morvalen {

struct Runtime;

// Closes each listed file; a number that is not open is skipped. An empty
// list closes every open file.
void CloseFiles(Runtime& rt, std::span<const std::int16_t> fileNumbers);

// Closes every open file, then the printer channel if printer output opened
// it. A failing close raises; the files not yet closed stay open.
void CloseAllFiles(Runtime& rt);

}  // namespace morvalen
