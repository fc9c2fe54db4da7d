// EnvironmentLookup: where the last variable looked up stands in the
// environment block DOS gave the process. The block does not change during a
// run, so the same name asked again is found without a visit of the block.
#pragma once

#include <cstddef>
#include <string>

namespace morvalen {

struct EnvironmentLookup {
  const std::string* block = nullptr;  // the block's first entry, as DOS gave it
  std::size_t entries = 0;             // and its size
  std::string name;
  std::size_t entry = 0;  // the first entry of `name`; `entries` when there is none
};

}  // namespace morvalen
