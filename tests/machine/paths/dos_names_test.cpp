// How host names look to DOS: the 8.3 form of a directory name, which names
// a search may show, and the DOS wildcard rules.
#include "machine/paths/dos_names.h"

#include <gtest/gtest.h>

namespace morvalen::machine {
namespace {

TEST(HostNameDosForm, FollowsTheEightThreeRule) {
  const struct {
    const char* host;
    const char* dos;
  } cases[] = {
      {"tmp", "TMP"},
      {"Long_File_Name", "LONG_FIL.E_N"},  // ninth character behind an inserted dot
      {"abcdefghijkl", "ABCDEFGH.IJK"},
      {"report.text", "REPORT.TEX"},  // extension cut at three
      {"exactly8.ext", "EXACTLY8.EXT"},
      {"work.", "WORK"},  // an empty extension: DOS reads the name without its dot
      {"abcdefgh.", "ABCDEFGH"},
      {"Ä-dir", "\xC3\x84-DIR"},  // only a-z change
      {".hidden", ""},
      {"a.b.c", ""},
      {"semi;colon", ""},
      {"tab\there", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostNameDosForm(c.host), c.dos) << c.host;
    EXPECT_EQ(HasDosForm(c.host), *c.dos != '\0') << c.host;
  }
}

TEST(IsVisibleDosName, ShowsOnlyValidEightThreeNames) {
  const struct {
    const char* name;
    bool visible;
  } cases[] = {
      {"_T001.TMP", true},     {"_t001.tmp", true}, {"README", true},     {"ABCDEFGH.IJK", true},
      {"ABCDEFGHI", false},    {"A.TEXT", false},   {".profile", false},  {"A.", false},
      {"A B.TXT", false},      {"A+B.TXT", false},  {"A.B.C", false},     {"WILD*.TMP", false},
      {"A.B", true},           {"", false},         {"NAME?.TMP", false}, {"TAB\tX", false},
      {"ABCDEFGHI.TX", false},  // twelve characters, but nine before the dot
      {"A..B", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsVisibleDosName(c.name), c.visible) << c.name;
}

TEST(MatchesDosPattern, AppliesTheWildcardsPerField) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] =
      {
          {"*.TMP", "_T001.TMP", true},
          {"*.TMP", "_t001.tmp", true},  // case does not count
          {"*.TMP", "_T001.TXT", false},
          {"*.*", "README", true},
          {"*", "README", true},
          {"*", "README.TXT", false},  // "*" leaves the extension blank
          {"_T00?.TMP", "_T001.TMP", true},
          {"_T00?.TMP", "_T00.TMP", true},  // "?" also matches the blank
          {"_T00?.TMP", "_T0011.TMP", false},
          {"A*B.TMP", "AXXB.TMP", true},  // the rest of the name field after "*" is ignored
          {"_T001.TMP", "_T001.TMP", true},
          {"_T001.TMP", "_T002.TMP", false},
          {"?.?", "A", true},
      };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.matches) << c.pattern << " / " << c.name;
  }
}

}  // namespace
}  // namespace morvalen::machine
