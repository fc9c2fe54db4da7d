// The two ways the machine learns of changes to host directories, for the
// tests that run one table both ways.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "machine/paths/directory_index.h"

namespace morvalen::machine {

// How changes are noticed, by name in test output (found by the argument's
// namespace).
inline void PrintTo(ChangeNotice notice, std::ostream* out) {
  *out << (notice == ChangeNotice::kWatch ? "watch" : "stamps");
}

inline std::string NoticeName(const ::testing::TestParamInfo<ChangeNotice>& info) {
  return info.param == ChangeNotice::kWatch ? "Watches" : "Stamps";
}

inline auto BothNotices() {
  return ::testing::Values(ChangeNotice::kWatch, ChangeNotice::kStamps);
}

}  // namespace morvalen::machine
