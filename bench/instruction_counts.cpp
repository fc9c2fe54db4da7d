// The user-space work of a run, deterministically: the instructions the
// program and the full baseline execute per file in each shape of TEMP,
// counted as (instructions of a run of 255 files - those of a run of 55) /
// 200, so that start-up and exit cancel out. Counted with callgrind, which
// gives the same figure on every run whatever else the machine does; with
// `perf stat -e instructions:u` where valgrind is missing and the host
// gives the counter.
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "directory_tools.h"
#include "figure_tools.h"
#include "figures.h"
#include "interruption.h"

namespace morvalen::bench {

namespace {

constexpr double kInstructionsTarget = 12000;
constexpr double kInstructionsAim = 8000;

// callgrind's log: "==pid== Collected : 8382339".
double CallgrindCount(const std::string& log) {
  const std::size_t at = log.find("Collected :");
  if (at == std::string::npos) return -1;
  return std::strtod(log.c_str() + at + 11, nullptr);
}

// perf stat -x, -o: comment lines, then "8382339,,instructions:u,...";
// "<not supported>" in the first field where the host has no counter.
double PerfCount(const std::string& report) {
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(",instructions:u") == std::string::npos) continue;
    if (line.empty() || line.front() < '0' || line.front() > '9') return -1;
    return std::strtod(line.c_str(), nullptr);
  }
  return -1;
}

}  // namespace

std::vector<std::string> Bench::CounterCommand(const std::string& program,
                                               const std::string& report) {
  if (counter_ == Counter::kCallgrind) {
    return {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
            "--log-file=" + report, program};
  }
  return {"perf", "stat", "-x", ",", "-e", "instructions:u", "-o", report, program};
}

double Bench::CountedInstructions(const std::string& program, const std::string& dir, int count) {
  const std::string report = scratch_.Root() + "/io/instructions";
  RunOutcome outcome = RunRedirected(CounterCommand(program, report), EnvironmentFor(dir),
                                     InputFor(count), scratch_.OutputFile());
  CheckRun(program, dir, count, outcome.exitCode);
  const std::string text = ReadWholeFile(report);
  const double counted = counter_ == Counter::kCallgrind ? CallgrindCount(text) : PerfCount(text);
  if (counted <= 0) throw std::runtime_error("no instruction count in " + Quote(text, 200));
  return counted;
}

// callgrind when valgrind is there; else perf when its counter works here
// (under many virtual machines it reports "<not supported>").
std::string Bench::ChooseCounter() {
  const std::string report = scratch_.Root() + "/io/instructions";
  const ChildEnvironment& environment = EnvironmentFor("/");
  auto works = [&](const std::vector<std::string>& command) {
    try {
      return RunRedirected(command, environment, "/dev/null", "/dev/null").exitCode == 0;
    } catch (const std::runtime_error&) {
      return false;  // not installed
    }
  };
  if (works({"valgrind", "--version"})) {
    counter_ = Counter::kCallgrind;
    return "callgrind (valgrind)";
  }
  counter_ = Counter::kPerf;
  if (works({"perf", "stat", "-x", ",", "-e", "instructions:u", "-o", report, "true"}) &&
      PerfCount(ReadWholeFile(report)) > 0) {
    return "perf stat -e instructions:u";
  }
  throw std::runtime_error("neither valgrind nor a working perf instructions:u counter");
}

Figure Bench::InstructionsPerFile() {
  const int many = settings_.fileCount;
  const int few = settings_.smallFileCount;
  const double extra = many - few;
  Figure figure{"instructions per file, (run of " + std::to_string(many) + " - run of " +
                    std::to_string(few) + ") / " + Fixed(extra, 0) +
                    ", by TEMP (morvalen; full baseline)",
                {},
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  try {
    figure.details.push_back("counted with " + ChooseCounter());
    auto perFile = [&](const std::string& program, const std::string& temp) {
      return (CountedInstructions(program, temp, many) - CountedInstructions(program, temp, few)) /
             extra;
    };
    for (Condition condition : settings_.conditions) {
      for (Shape shape : settings_.shapes) {
        FigureRow row{std::string(ShapeLabel(shape)) + ", " + std::string(ConditionKey(condition)),
                      "", "", Verdict::kReported};
        const TempDir* temp = Prepare(shape, condition, row);
        if (temp != nullptr) {
          try {
            const double program = perFile(programs_.morvalen, temp->temp);
            const double full = perFile(programs_.fullBaseline, temp->temp);
            row.value = Fixed(program, 0) + "; " + Fixed(full, 0);
            // The large directories' probes are not part of the per-file work.
            if (shape != Shape::kBig && shape != Shape::kMillion) {
              row.target =
                  "<= " + Fixed(kInstructionsTarget, 0) + ", aim " + Fixed(kInstructionsAim, 0);
              row.verdict = program > kInstructionsTarget ? Verdict::kMissed
                            : program > kInstructionsAim  ? Verdict::kAimMissed
                                                          : Verdict::kMet;
            }
          } catch (const RunFailure& failure) {
            row.value = "failed";
            row.verdict = Verdict::kNotMeasured;
            figure.details.push_back(row.label + ": " + failure.what());
          }
        }
        figure.rows.push_back(row);
      }
    }
  } catch (const Interrupted&) {
    throw;
  } catch (const std::runtime_error& failure) {
    figure.details.push_back(failure.what());  // a failed run, or no counter
  }
  busy_.Change("");
  return figure;
}

}  // namespace morvalen::bench
