// The five figures of the benchmark. Each is measured side by side in one
// run of the driver: the program and a baseline in turn, many rounds, and
// the figure is the median of the per-round ratios.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "process_run.h"
#include "scratch_area.h"

namespace morvalen::bench {

struct Programs {
  std::string morvalen;
  std::string fullBaseline;
  std::string minimalBaseline;
};

struct Settings {
  int fileCount = 255;       // the run every figure is about
  int smallFileCount = 55;   // the short run of the marginal cost
  int bigDirFiles = 100000;  // unrelated files in the large TEMP
  double scale = 1.0;        // fraction of the full number of rounds
};

enum class Verdict { kMet, kMissed, kReported, kNotMeasured };

struct Figure {
  std::string title;
  std::string value;   // the figure with its spread
  std::string target;  // empty when the figure is only reported
  Verdict verdict = Verdict::kNotMeasured;
  std::vector<std::string> details;  // what it was measured from
};

class Bench {
 public:
  Bench(Programs programs, Settings settings);

  // Whether the program completes a short run; the reason when it does not.
  std::string CheckProgramRuns();

  Figure AgainstBaselines();  // 1
  Figure LargeDirectory();    // 2
  Figure StartUp();           // 3
  Figure TerminalOutput();    // 4
  Figure PeakMemory();        // 5

 private:
  Figure NotRunning(Figure figure) const;
  const ChildEnvironment& EnvironmentFor(const std::string& dir);
  std::string InputFor(int count);
  void CheckRun(const std::string& program, const std::string& dir, int count, int exitCode);
  // One checked run: its time from spawn to exit, or its peak resident KB.
  double TimedRun(const std::string& program, const std::string& dir, int count);
  double PeakRun(const std::string& program, const std::string& dir, int count);

  Programs programs_;
  Settings settings_;
  ScratchArea scratch_;
  std::map<std::string, std::unique_ptr<ChildEnvironment>> environments_;  // by TEMP
  std::string broken_;  // why the program does not complete a run, if it does not
};

}  // namespace morvalen::bench
