// The figures of the benchmark. Each is measured side by side in one run of
// the driver: the program and a baseline in turn, many rounds, and the
// figure is the median of the per-round ratios.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "busy_parent.h"
#include "process_run.h"
#include "scratch_area.h"
#include "temp_shapes.h"

namespace morvalen::bench {

struct Programs {
  std::string morvalen;
  std::string fullBaseline;
  std::string minimalBaseline;
};

// Whether the parent of TEMP is left alone or changed twice a second.
enum class Condition { kQuiet, kBusy };

struct Settings {
  int fileCount = 255;            // the run every figure is about
  int smallFileCount = 55;        // the short run of the host calls per file
  long bigDirFiles = 100000;      // unrelated files in the "big" TEMP
  long millionEntries = 1000000;  // unrelated files in the "million" TEMP
  double scale = 1.0;             // fraction of the full number of rounds
  std::vector<Shape> shapes{EveryShape().begin(), EveryShape().end()};
  std::vector<Condition> conditions{Condition::kQuiet, Condition::kBusy};
};

// kAimMet and kAimMissed are for aims: shown, never failing the run.
enum class Verdict { kMet, kMissed, kReported, kNotMeasured, kAimMet, kAimMissed };

struct FigureRow {
  std::string label;   // the case, empty when the figure has one row
  std::string value;   // the figure with its spread
  std::string target;  // empty when the figure is only reported
  Verdict verdict = Verdict::kNotMeasured;
};

struct Figure {
  std::string title;
  std::vector<FigureRow> rows;
  std::vector<std::string> details;  // what it was measured from
};

class Bench {
 public:
  Bench(Programs programs, Settings settings);

  // Whether the program completes a short run; the reason when it does not.
  std::string CheckProgramRuns();

  Figure WholeRuns();         // 1
  Figure MillionEntries();    // 2
  Figure StartUp();           // 3
  Figure TerminalOutput();    // 4
  Figure PeakMemory();        // 5
  Figure HostCallsPerFile();  // the profile, on request
  Figure InstructionsPerFile();

 private:
  Figure NotRunning(Figure figure) const;
  const ChildEnvironment& EnvironmentFor(const std::string& dir);
  std::string InputFor(int count);
  void CheckRun(const std::string& program, const std::string& dir, int count, int exitCode);
  // One checked run: its time from spawn to exit, or its peak resident KB.
  double TimedRun(const std::string& program, const std::string& dir, int count);
  double PeakRun(const std::string& program, const std::string& dir, int count);
  // The TEMP of `shape` with the busy parent changed as `condition` says;
  // nullptr (and a row saying why) when the shape is refused.
  const TempDir* Prepare(Shape shape, Condition condition, FigureRow& row);
  // Rows of the whole run against both baselines, in `temp`.
  void AddWholeRunRows(const std::string& label, const std::string& temp, double target, int wanted,
                       int least, double budgetSeconds, Figure& figure);
  // The calls of one traced run: per system call name, the number of calls.
  std::map<std::string, double> TracedCalls(const std::string& program, const std::string& dir,
                                            int count);
  // The instructions of one counted run, and how they are counted.
  enum class Counter { kCallgrind, kPerf };
  std::string ChooseCounter();
  std::vector<std::string> CounterCommand(const std::string& program, const std::string& report);
  double CountedInstructions(const std::string& program, const std::string& dir, int count);
  Counter counter_ = Counter::kCallgrind;

  Programs programs_;
  Settings settings_;
  ScratchArea scratch_;
  TempShapes shapes_;
  BusyParent busy_;
  std::map<std::string, std::unique_ptr<ChildEnvironment>> environments_;  // by TEMP
  std::string broken_;  // why the program does not complete a run, if it does not
};

std::string_view ConditionKey(Condition condition);  // "quiet", "busy"

}  // namespace morvalen::bench
