// Where the host work of a run goes: the system calls per file of the
// program and of the full baseline in each shape of TEMP, counted with
// strace as (calls in a run of 255 files - calls in a run of 55) / 200, so
// that start-up and exit cancel out.
#include <sstream>
#include <stdexcept>

#include "directory_tools.h"
#include "figure_tools.h"
#include "figures.h"
#include "interruption.h"

namespace morvalen::bench {

namespace {

using Calls = std::map<std::string, double>;

// The lines of `strace -c` are "% time, seconds, usecs/call, calls,
// [errors,] syscall", between a header and a "total" line.
Calls ParseCallCounts(const std::string& report) {
  Calls calls;
  std::istringstream lines(report);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    // A line has six fields when some of the calls failed and five when the errors column is
    // blank; the header splits into seven and is dropped here.
    if (fields.size() != 5 && fields.size() != 6) continue;
    // The dashed rule can have six fields as well, but its fourth is no number, so the digit test
    // keeps it away from std::stod. Keeping the total line would double what Total adds up.
    if (fields.back() == "total" || fields[3].find_first_not_of("0123456789") != std::string::npos)
      continue;
    calls[fields.back()] += std::stod(fields[3]);
  }
  return calls;
}

double Total(const Calls& calls) {
  double total = 0;
  for (const auto& [name, count] : calls) total += count;
  return total;
}

// Subtracts the short run's calls from the long run's, name by name, and divides by `extra`, which
// must be above zero. A call missing from the short run counts as 0 there; one found only in the
// short run is left out. With 765 and 165 calls and 200 extra files the figure is 600 / 200 =
// 3.00.
Calls PerFile(const Calls& many, const Calls& few, double extra) {
  Calls perFile;
  for (const auto& [name, count] : many) {
    auto found = few.find(name);
    double difference = (count - (found == few.end() ? 0 : found->second)) / extra;
    // One call more over 200 files is 0.005 and stays; equal or falling counts are dropped, so
    // Total of the result adds up rises only.
    if (difference > 0.004) perFile[name] = difference;
  }
  return perFile;
}

std::string Breakdown(const Calls& perFile) {
  std::string text;
  for (const auto& [name, count] : perFile) {
    text += (text.empty() ? "" : ", ") + name + " " + Fixed(count, 2);
  }
  return text;
}

}  // namespace

// The summary goes to a file of its own through -o, apart from the program's output, and -f counts
// the calls of child processes too. strace ends with the exit code of the program it traced, so
// CheckRun judges the program itself, before the report is read.
Calls Bench::TracedCalls(const std::string& program, const std::string& dir, int count) {
  const std::string report = scratch_.Root() + "/io/trace";
  RunOutcome outcome = RunRedirected({"strace", "-f", "-c", "-o", report, program},
                                     EnvironmentFor(dir), InputFor(count), scratch_.OutputFile());
  CheckRun(program, dir, count, outcome.exitCode);
  return ParseCallCounts(ReadWholeFile(report));
}

Figure Bench::HostCallsPerFile() {
  const int many = settings_.fileCount;
  const int few = settings_.smallFileCount;
  const double extra = many - few;
  Figure figure{"host calls per file, (run of " + std::to_string(many) + " - run of " +
                    std::to_string(few) + ") / " + Fixed(extra, 0) +
                    ", by TEMP (morvalen; full baseline)",
                {},
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  try {
    const std::string dir = shapes_.Get(Shape::kUpperCase).temp;
    busy_.Change("");
    // With no files to answer for, this is the fixed cost that the subtraction below takes out of
    // the per-file figures.
    figure.rows.push_back({"start-up, a run answering 0",
                           Fixed(Total(TracedCalls(programs_.morvalen, dir, 0)), 0) +
                               "; minimal baseline " +
                               Fixed(Total(TracedCalls(programs_.minimalBaseline, dir, 0)), 0),
                           "", Verdict::kReported});
    for (Condition condition : settings_.conditions) {
      for (Shape shape : settings_.shapes) {
        FigureRow row{std::string(ShapeLabel(shape)) + ", " + std::string(ConditionKey(condition)),
                      "", "", Verdict::kReported};
        const TempDir* temp = Prepare(shape, condition, row);
        if (temp != nullptr) {
          Calls program = PerFile(TracedCalls(programs_.morvalen, temp->temp, many),
                                  TracedCalls(programs_.morvalen, temp->temp, few), extra);
          Calls full = PerFile(TracedCalls(programs_.fullBaseline, temp->temp, many),
                               TracedCalls(programs_.fullBaseline, temp->temp, few), extra);
          row.value = Fixed(Total(program), 2) + "; " + Fixed(Total(full), 2);
          figure.details.push_back(row.label + ", morvalen: " + Breakdown(program));
        }
        figure.rows.push_back(row);
      }
    }
  } catch (const Interrupted&) {
    // Interrupted is itself a std::runtime_error, so it has to be caught first; the handler below
    // would otherwise turn a stop request into a detail line and let the driver go on.
    throw;
  } catch (const std::runtime_error& failure) {
    figure.details.push_back(failure.what());  // a failed run, or no strace
  }
  busy_.Change("");
  return figure;
}

}  // namespace morvalen::bench
