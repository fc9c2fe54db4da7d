// What the end of a run costs: at exit the program removes its directory
// watches and hands the watch descriptor to a short-lived child, so that
// nobody waits for the kernel to tear the watches down. strace times the
// calls of that hand-off (the removals, the pipe, the child's making) in
// the program itself, over several runs.
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "directory_tools.h"
#include "figure_tools.h"
#include "figures.h"
#include "interruption.h"

namespace morvalen::bench {

namespace {

constexpr int kHandOffRuns = 21;
constexpr const char* kHandOffCalls = "inotify_rm_watch,pipe2,clone,clone3,fork,vfork";

struct HandOff {
  double seconds = 0;
  std::map<std::string, std::pair<int, double>> calls;  // by name: how many, seconds
};

// The lines of `strace -T` are "name(arguments) = result <seconds>".
HandOff ParseHandOff(const std::string& report) {
  HandOff handOff;
  std::istringstream lines(report);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t open = line.find('(');
    const std::size_t time = line.rfind('<');
    if (open == std::string::npos || time == std::string::npos || line.back() != '>') continue;
    const double seconds = std::stod(line.substr(time + 1));
    auto& [count, total] = handOff.calls[line.substr(0, open)];
    ++count;
    total += seconds;
    handOff.seconds += seconds;
  }
  return handOff;
}

}  // namespace

Figure Bench::ExitHandOff() {
  const int count = settings_.smallFileCount;
  Figure figure{"the end of a run: the exit hand-off's calls in a run of " + std::to_string(count) +
                    " files, strace -T, median [q1-q3] of " + std::to_string(kHandOffRuns) +
                    " runs",
                {},
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  try {
    const std::string dir = shapes_.Get(Shape::kUpperCase).temp;
    const std::string report = scratch_.Root() + "/io/hand-off";
    std::vector<double> samples;
    std::map<std::string, std::vector<double>> byCall;
    std::map<std::string, int> counts;
    for (int run = 0; run < kHandOffRuns; ++run) {
      RunOutcome outcome =
          RunRedirected({"strace", "-T", "-e", std::string("trace=") + kHandOffCalls, "-o", report,
                         programs_.morvalen},
                        EnvironmentFor(dir), InputFor(count), scratch_.OutputFile());
      CheckRun(programs_.morvalen, dir, count, outcome.exitCode);
      const HandOff handOff = ParseHandOff(ReadWholeFile(report));
      samples.push_back(handOff.seconds);
      for (const auto& [name, call] : handOff.calls) {
        counts[name] = call.first;
        byCall[name].push_back(call.second);
      }
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](std::size_t quarter) {
      return samples[(samples.size() - 1) * quarter / 4];
    };
    figure.rows.push_back({"morvalen",
                           Microseconds(Median(samples)) + " [" + Microseconds(at(1)) + "-" +
                               Microseconds(at(3)) + "]",
                           "", Verdict::kReported});
    std::string calls;
    for (const auto& [name, times] : byCall) {
      calls += (calls.empty() ? "" : ", ") + name + " x" + std::to_string(counts[name]) + " " +
               Microseconds(Median(times));
    }
    figure.details.push_back("median per call: " + calls);
  } catch (const Interrupted&) {
    throw;
  } catch (const std::runtime_error& failure) {
    figure.details.push_back(failure.what());  // a failed run, or no strace
  }
  return figure;
}

}  // namespace morvalen::bench
