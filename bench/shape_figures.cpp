// The figures taken in every shape of TEMP: the whole run against the
// baselines (1), the same in a TEMP of a million entries (2) and the peak
// resident memory (5).
#include <algorithm>
#include <chrono>
#include <thread>

#include "figure_tools.h"
#include "figures.h"
#include "summary.h"

namespace morvalen::bench {

namespace {

// A busy parent has changed at least twice before the first timed run.
constexpr std::chrono::milliseconds kBusySettle{1100};

// Limits on the median of the per-round ratios of program time to full-baseline time: 1.10 lets
// the program take a tenth longer. A TEMP with many files gets a wider limit.
constexpr double kWholeRunTarget = 1.10;
constexpr double kBigDirTarget = 1.35;
constexpr double kMillionTarget = 1.40;
// A pair is slow when its ratio is this far above the target.
constexpr double kSlowFactor = 1.15;
// Pairs of a whole-run figure: wanted, at least (also under --quick), and
// the seconds after which no new pair starts once the least are done.
constexpr int kWholeRunPairs = 201;
constexpr int kLeastPairs = 61;
constexpr int kMillionPairs = 21;
constexpr int kLeastMillionPairs = 5;
constexpr double kMinimalAim = 1.30;
// Compared with kilobytes divided by 1024, so the limit is 8192 KB.
constexpr double kPeakMegabytes = 8.0;

std::string CaseLabel(Shape shape, Condition condition) {
  return std::string(ShapeLabel(shape)) + ", " + std::string(ConditionKey(condition));
}

std::string Target(double limit) {
  return "<= " + Fixed(limit, 2);
}

}  // namespace

// Fetches the shape first, because the directory to keep busy comes from it. On refusal `row` is
// filled in for the caller to add and the busy parent stays as it was; otherwise `row` is left
// untouched.
const TempDir* Bench::Prepare(Shape shape, Condition condition, FigureRow& row) {
  const TempDir& dir = shapes_.Get(shape);
  if (!dir.refused.empty()) {
    row.value = "refused: " + dir.refused;
    row.verdict = Verdict::kNotMeasured;
    return nullptr;
  }
  busy_.Change(condition == Condition::kBusy ? dir.busyParent : "");
  if (condition == Condition::kBusy) std::this_thread::sleep_for(kBusySettle);
  return &dir;
}

// Times the three programs in rounds and adds two rows, one for each baseline. A RunFailure in
// some round drops the ratios gathered so far and adds a single failed row instead, so the caller
// can go on to the next case.
void Bench::AddWholeRunRows(const std::string& label, const std::string& temp, double target,
                            int wanted, int least, double budgetSeconds, Figure& figure) {
  const int count = settings_.fileCount;
  std::vector<double> toFull;
  std::vector<double> toMinimal;
  std::vector<double> timesProgram;
  std::vector<double> timesFull;
  try {
    Rounds rounds(settings_.scale, wanted, least, budgetSeconds);
    while (rounds.Another()) {
      // One run of each program a round, the program and the full baseline
      // side by side in alternating order, the minimal baseline at either
      // end, so that a busy moment of the machine slows a pair alike.
      const bool programFirst = rounds.Done() % 2 == 1;
      // When Done() is even the order is minimal, full, program; when it is odd, program, full,
      // minimal. The full baseline stays in the middle, next to the program either way. The zeros
      // are placeholders, overwritten before the division.
      double minimal = programFirst ? 0 : TimedRun(programs_.minimalBaseline, temp, count);
      double program = programFirst ? TimedRun(programs_.morvalen, temp, count) : 0;
      const double full = TimedRun(programs_.fullBaseline, temp, count);
      if (!programFirst) program = TimedRun(programs_.morvalen, temp, count);
      if (programFirst) minimal = TimedRun(programs_.minimalBaseline, temp, count);
      // Dividing within the round keeps slow drift of the machine out of the figure: 22 ms against
      // 20 ms and, later, 33 ms against 30 ms both give 1.10.
      toFull.push_back(program / full);
      toMinimal.push_back(program / minimal);
      timesProgram.push_back(program);
      timesFull.push_back(full);
    }
  } catch (const RunFailure& failure) {
    figure.rows.push_back({label, "failed", Target(target), Verdict::kNotMeasured});
    figure.details.push_back(label + ": " + failure.what());
    return;
  }
  const Summary full = Summarize(toFull);
  const Summary minimal = Summarize(toMinimal);
  // The slow mark is 1.10 * 1.15 = 1.265 for an ordinary shape and 1.35 * 1.15 = 1.5525 for the
  // big one. The verdict goes by the median alone, so slow pairs show in the row without deciding
  // it.
  figure.rows.push_back({label, DescribeWithSlow(toFull, 2, target * kSlowFactor), Target(target),
                         AtMost(full.median, target)});
  figure.rows.push_back({"  against the minimal baseline",
                         DescribeWithSlow(toMinimal, 2, kMinimalAim * kSlowFactor),
                         "aim " + Target(kMinimalAim), AimAtMost(minimal.median, kMinimalAim)});
  // These are medians of the times themselves, so their quotient need not equal the median ratio
  // in the row.
  figure.details.push_back(label + ": median run morvalen " + Microseconds(Median(timesProgram)) +
                           ", full baseline " + Microseconds(Median(timesFull)));
}

Figure Bench::WholeRuns() {
  Figure figure{"1. whole run of " + std::to_string(settings_.fileCount) +
                    " files, exec to exit, by TEMP (morvalen / full baseline)",
                {},
                {"the parent of TEMP holds " + std::to_string(kParentEntries) +
                 " unrelated entries; busy: an entry made or removed in it every 500 ms"}};
  if (!broken_.empty()) return NotRunning(figure);
  for (Condition condition : settings_.conditions) {
    for (Shape shape : settings_.shapes) {
      // Left to MillionEntries, which has its own limit and asks for fewer pairs.
      if (shape == Shape::kMillion) continue;
      FigureRow refused{CaseLabel(shape, condition), "", "", Verdict::kNotMeasured};
      const TempDir* dir = Prepare(shape, condition, refused);
      if (dir == nullptr) {
        figure.rows.push_back(refused);
        continue;
      }
      bool big = shape == Shape::kBig;
      // The last number is the budget in seconds: the big TEMP gets 30 rather than 15 before no
      // new pair starts.
      AddWholeRunRows(CaseLabel(shape, condition), dir->temp, big ? kBigDirTarget : kWholeRunTarget,
                      kWholeRunPairs, kLeastPairs, big ? 30 : 15, figure);
      if (big) {
        figure.details.push_back("filling the big TEMP with " +
                                 std::to_string(settings_.bigDirFiles) + " files took " +
                                 Fixed(shapes_.FillSeconds(shape), 1) + " s");
      }
    }
  }
  busy_.Change("");
  figure.details.push_back("changes made in busy parents: " + std::to_string(busy_.Changes()));
  return figure;
}

// Runs in the quiet condition alone, whatever shapes and conditions the settings name, with 21
// pairs wanted and 5 at least where the other shapes have 201 and 61.
Figure Bench::MillionEntries() {
  Figure figure{"2. whole run of " + std::to_string(settings_.fileCount) + " files, TEMP holding " +
                    std::to_string(settings_.millionEntries) +
                    " entries (morvalen / full baseline)",
                {},
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  FigureRow refused{"quiet", "", "", Verdict::kNotMeasured};
  const TempDir* dir = Prepare(Shape::kMillion, Condition::kQuiet, refused);
  if (dir == nullptr) {
    figure.rows.push_back(refused);
    return figure;
  }
  AddWholeRunRows(CaseLabel(Shape::kMillion, Condition::kQuiet), dir->temp, kMillionTarget,
                  kMillionPairs, kLeastMillionPairs, 60, figure);
  figure.details.push_back("filling it took " + Fixed(shapes_.FillSeconds(Shape::kMillion), 1) +
                           " s; it is removed with the scratch root at the end");
  // Prepare has already passed the busy parent an empty path for the quiet condition, so it needs
  // no resetting here.
  return figure;
}

Figure Bench::PeakMemory() {
  Figure figure{
      "5. peak resident memory of a " + std::to_string(settings_.fileCount) + "-file run, by TEMP",
      {},
      {}};
  if (!broken_.empty()) return NotRunning(figure);
  const std::string target = "<= " + Fixed(kPeakMegabytes, 1) + " MB";
  for (Condition condition : settings_.conditions) {
    for (Shape shape : settings_.shapes) {
      // Starts out as not measured with the target filled in, so a case whose run fails is shown
      // with an empty value and its reason goes among the details.
      FigureRow row{CaseLabel(shape, condition), "", target, Verdict::kNotMeasured};
      const TempDir* dir = Prepare(shape, condition, row);
      if (dir == nullptr) {
        figure.rows.push_back(row);
        continue;
      }
      std::vector<double> kilobytes;
      try {
        for (int run = 0; run < 3; ++run) {
          kilobytes.push_back(PeakRun(programs_.morvalen, dir->temp, settings_.fileCount));
        }
      } catch (const RunFailure& failure) {
        figure.details.push_back(row.label + ": " + failure.what());
        figure.rows.push_back(row);
        continue;
      }
      Summary summary = Summarize(kilobytes);
      row.value = Megabytes(summary.median) + " (range " + Megabytes(summary.low) + "-" +
                  Megabytes(summary.high) + ", n=" + std::to_string(summary.count) + ")";
      // The median is in kilobytes and the limit in megabytes: 7680 KB becomes 7.5, under the 8.0
      // allowed.
      row.verdict = AtMost(summary.median / 1024, kPeakMegabytes);
      figure.rows.push_back(row);
    }
  }
  busy_.Change("");
  // A single run in one shape, for comparison only: it gets no row or verdict, and a RunFailure
  // here leaves the rows above as they are.
  try {
    double baseline =
        PeakRun(programs_.fullBaseline, shapes_.Get(Shape::kUpperCase).temp, settings_.fileCount);
    figure.details.push_back("the high-water mark of the process image at exit; full baseline: " +
                             Megabytes(baseline));
  } catch (const RunFailure& failure) {
    figure.details.push_back(std::string("full baseline: ") + failure.what());
  }
  return figure;
}

}  // namespace morvalen::bench
