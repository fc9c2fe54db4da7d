#include "temp_shapes.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "directory_tools.h"
#include "interruption.h"

namespace morvalen::bench {

namespace {

struct ShapeName {
  Shape shape;
  std::string_view key;
  std::string_view label;
};

constexpr std::array<ShapeName, 7> kShapes = {{
    {Shape::kTmpItself, "tmp", "/tmp itself"},
    {Shape::kUpperCase, "upper", "upper-case 8.3 name"},
    {Shape::kMktemp, "mktemp", "mktemp -d name"},
    {Shape::kLongName, "long", "long lower-case name"},
    {Shape::kDeep, "deep", "six long lower-case levels"},
    {Shape::kBig, "big", "mktemp -d name, 100,000 files"},
    {Shape::kMillion, "million", "mktemp -d name, 1,000,000 files"},
}};

constexpr std::array<Shape, 7> kEveryShape = {Shape::kTmpItself, Shape::kUpperCase, Shape::kMktemp,
                                              Shape::kLongName,  Shape::kDeep,      Shape::kBig,
                                              Shape::kMillion};

constexpr std::array<std::string_view, 6> kDeepLevels = {
    "build-workspace-archive", "nightly-integration-runs", "record-file-experiments",
    "open-file-limit-checks",  "scratch-space-for-runs",   "temporary-record-files"};

const ShapeName& NameOf(Shape shape) {
  return *std::find_if(kShapes.begin(), kShapes.end(),
                       [shape](const ShapeName& name) { return name.shape == shape; });
}

// The three characters after the dot, upper-cased: the extension of the
// name's DOS form.
std::string DosExtension(const std::string& name) {
  std::string extension = name.substr(name.find('.') + 1, 3);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension;
}

}  // namespace

std::string_view ShapeKey(Shape shape) {
  return NameOf(shape).key;
}

std::string_view ShapeLabel(Shape shape) {
  return NameOf(shape).label;
}

std::span<const Shape> EveryShape() {
  return kEveryShape;
}

std::optional<std::vector<Shape>> ParseShapes(std::string_view list) {
  std::vector<Shape> shapes;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view key = list.substr(0, comma);
    auto found = std::find_if(kShapes.begin(), kShapes.end(),
                              [key](const ShapeName& name) { return name.key == key; });
    if (found == kShapes.end()) return std::nullopt;
    shapes.push_back(found->shape);
    list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
  }
  return shapes;
}

TempShapes::TempShapes(const ScratchArea& scratch, long bigFiles, long millionEntries)
    : root_(scratch.Root()), bigFiles_(bigFiles), millionEntries_(millionEntries) {}

TempShapes::~TempShapes() {
  if (usedTmp_) SweepTestFiles("/tmp", fileCount);
}

const TempDir& TempShapes::Get(Shape shape) {
  auto found = made_.find(shape);
  if (found == made_.end()) found = made_.emplace(shape, Make(shape)).first;
  return found->second;
}

void TempShapes::Remove(Shape shape) {
  auto found = made_.find(shape);
  if (found == made_.end() || shape == Shape::kTmpItself) return;
  RemoveTree(found->second.temp);
  made_.erase(found);
}

double TempShapes::FillSeconds(Shape shape) const {
  auto found = fillSeconds_.find(shape);
  return found == fillSeconds_.end() ? 0 : found->second;
}

TempDir TempShapes::Make(Shape shape) {
  switch (shape) {
    case Shape::kTmpItself:
      return MakeTmpItself();
    case Shape::kUpperCase:
      return MakeNamed("PERF");
    case Shape::kMktemp:
      return MakeMktemp(0, shape);
    case Shape::kLongName:
      return MakeNamed("record-file-scratch-space");
    case Shape::kDeep:
      return MakeDeep();
    case Shape::kBig:
      return MakeMktemp(bigFiles_, shape);
    case Shape::kMillion:
      break;
  }
  return MakeMktemp(millionEntries_, shape);
}

// /tmp as it is. A run there must not meet a test file it did not make, nor
// may the sweep afterwards remove one: a /tmp that already holds one is
// refused.
TempDir TempShapes::MakeTmpItself() {
  std::string existing = FirstTestFileName("/tmp");
  if (!existing.empty()) return {"/tmp", "/tmp", "/tmp already holds " + existing};
  usedTmp_ = true;
  return {"/tmp", "/tmp", ""};
}

TempDir TempShapes::MakeNamed(const std::string& name) {
  std::string temp = root_ + "/" + name;
  MakeDir(temp);
  return {temp, root_, ""};
}

TempDir TempShapes::MakeDeep() {
  std::string temp = root_;
  std::string parent;
  for (std::string_view level : kDeepLevels) {
    parent = temp;
    temp += '/';
    temp += level;
    MakeDir(temp);
  }
  FillWithUnrelatedEntries(parent);
  return {temp, parent, ""};
}

TempDir TempShapes::MakeMktemp(long files, Shape shape) {
  std::string temp = MkdtempName();
  auto start = std::chrono::steady_clock::now();
  FillWithFiles(temp, files);
  if (files > 0) {
    fillSeconds_[shape] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return {temp, root_, ""};
}

// A directory named as mktemp -d names it: "tmp." and ten random letters
// and digits, made with mode 0700 and never over an existing entry. (The C
// library's mkdtemp fills only the last six characters.) Two such siblings
// whose DOS forms are alike (the same three characters after the dot, in
// any case) would make the figures about that clash rather than about
// speed; a name like an earlier one is made again.
std::string TempShapes::MkdtempName() {
  static constexpr std::string_view kLetters =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  for (;;) {
    ThrowIfInterrupted();
    std::string name = "tmp.";
    for (int i = 0; i < 10; ++i) name += kLetters[pick(random_)];
    std::string path = root_ + "/" + name;
    if (!extensions_.insert(DosExtension(name)).second) continue;
    if (mkdir(path.c_str(), 0700) == 0) return path;
    if (errno != EEXIST) throw std::runtime_error("mkdir " + path + ": " + std::strerror(errno));
  }
}

}  // namespace morvalen::bench
