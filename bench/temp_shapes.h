// The shapes of TEMP the whole-run figures are taken in, named as users name
// their directories, and the directories themselves, made on first use below
// the scratch root:
//
//   tmp      /tmp itself, the real one with whatever it holds
//   upper    an upper-case 8.3 name, PERF
//   mktemp   a name as mktemp -d makes it, tmp.Ab3XyZ9qLm
//   long     a long lower-case name
//   deep     six levels of long lower-case names
//   big      such a name holding 100,000 unrelated files
//   million  such a name holding 1,000,000 unrelated files, removed
//            again once its figure is taken
//
// Each TEMP's parent holds kParentEntries unrelated entries. Its "busy
// parent" is the directory the busy condition changes: the parent, except
// for /tmp, whose parent "/" is not the driver's to change: there it is /tmp.
#pragma once

#include <map>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_area.h"

namespace morvalen::bench {

enum class Shape { kTmpItself, kUpperCase, kMktemp, kLongName, kDeep, kBig, kMillion };

std::string_view ShapeKey(Shape shape);    // "tmp", "upper", ...
std::string_view ShapeLabel(Shape shape);  // "/tmp itself", ...
std::span<const Shape> EveryShape();

// "tmp,deep" as shapes; nullopt when a key is unknown.
std::optional<std::vector<Shape>> ParseShapes(std::string_view list);

struct TempDir {
  std::string temp;        // TEMP's value
  std::string busyParent;  // what the busy condition changes
  std::string refused;     // why the shape cannot be measured, empty when it can
};

class TempShapes {
 public:
  TempShapes(const ScratchArea& scratch, long bigFiles, long millionEntries);
  // Leaves no test file in /tmp; the scratch root goes with the area.
  ~TempShapes();
  TempShapes(const TempShapes&) = delete;
  TempShapes& operator=(const TempShapes&) = delete;

  // The shape's directory, made (and filled) on first use.
  const TempDir& Get(Shape shape);
  // Removes a shape's directory, to be made again on its next use.
  void Remove(Shape shape);
  // Seconds spent filling the shape's directory, 0 when it holds no files.
  double FillSeconds(Shape shape) const;

  int fileCount = 255;  // the test files swept from /tmp at the end

 private:
  TempDir Make(Shape shape);
  TempDir MakeTmpItself();
  TempDir MakeNamed(const std::string& name);
  TempDir MakeDeep();
  TempDir MakeMktemp(long files, Shape shape);
  std::string MkdtempName();

  std::string root_;
  long bigFiles_;
  long millionEntries_;
  std::map<Shape, TempDir> made_;
  std::map<Shape, double> fillSeconds_;
  std::set<std::string> extensions_;  // of the tmp.* names made, upper-cased
  std::mt19937_64 random_{std::random_device{}()};
  bool usedTmp_ = false;
};

}  // namespace morvalen::bench
