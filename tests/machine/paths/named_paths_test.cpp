// The paths the user named are taken as the host reads them: empty and "."
// components dropped, ".." taking the component before it back, whether the
// value comes tidy or not.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "machine/paths/named_paths.h"

namespace morvalen::machine {
namespace {

struct TidyCase {
  const char* value;  // of TEMP
  const char* named;  // the path named, tidy
};

void PrintTo(const TidyCase& c, std::ostream* out) {
  *out << "TEMP=" << c.value;
}

class NamedPathsTidy : public ::testing::TestWithParam<TidyCase> {};

TEST_P(NamedPathsTidy, NamesTheTidyPath) {
  const TidyCase& c = GetParam();
  const std::vector<std::string> environment{std::string("TEMP=") + c.value};
  const NamedPaths named(environment, "/work");
  ASSERT_FALSE(named.paths().empty());
  EXPECT_EQ(named.paths().front(), c.named);
}

INSTANTIATE_TEST_SUITE_P(Values, NamedPathsTidy,
                         ::testing::Values(TidyCase{"/srv/Scratch/Run", "/srv/Scratch/Run"},
                                           TidyCase{"/srv/Scratch/", "/srv/Scratch"},
                                           TidyCase{"//srv///Scratch", "/srv/Scratch"},
                                           TidyCase{"/srv/./Scratch/.", "/srv/Scratch"},
                                           TidyCase{"/srv/Old/../Scratch", "/srv/Scratch"},
                                           TidyCase{"/srv/a/b/../../Scratch/..", "/srv"},
                                           TidyCase{"/../srv/..a/.b/...", "/srv/..a/.b/..."},
                                           TidyCase{"Scratch/../Run", "/work/Run"}));

// A value that tidies to "/" names nothing; the working directory comes
// next.
TEST(NamedPathsTidy, ARootValueNamesNothing) {
  const std::vector<std::string> environment{"TEMP=/srv/..", "HOME=/"};
  const NamedPaths named(environment, "/work/./here/");
  EXPECT_EQ(std::vector<std::string>(named.paths().begin(), named.paths().end()),
            std::vector<std::string>{"/work/here"});
}

}  // namespace
}  // namespace morvalen::machine
