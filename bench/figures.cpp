/*
 * Runs the program and the baselines in prepared directories, checks what they did and turns the
 * results into figures. TimedRun() and PeakRun() go from environment and input file through the
 * run to CheckRun(), which throws RunFailure; StartUp() catches that and returns its figure
 * unmeasured. CheckProgramRuns() has to be called first, because it fills broken_, which StartUp()
 * and TerminalOutput() consult before running anything. Redirected runs share one output file in
 * scratch_, so each must be checked before the next one starts.
 */
#include "figures.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "directory_tools.h"
#include "figure_tools.h"
#include "summary.h"
#include "terminal_run.h"

namespace morvalen::bench {

namespace {

constexpr double kStartUpTarget = 1.10;

// Variables that would change what the program does or slow it down.
const std::vector<std::string> kDropped = {"MORVALEN_", "NO87=", "TEMP="};

// Whether the terminal output shows every progress line in order: with the
// escape sequences, line ends and blanks taken out (blank cells need not be
// drawn), "36" and each file number follow one another.
bool ShowsProgressLines(std::string_view output, int count) {
  std::string text;
  for (std::size_t at = 0; at < output.size(); ++at) {
    char c = output[at];
    if (c == '\x1b' && at + 1 < output.size() && output[at + 1] == '[') {
      // Skips a sequence up to its final byte, 0x40 to 0x7E: in ESC [ 2 J the '2' is passed over
      // and 'J' ends it. The for loop's own step then moves past the 'J'.
      at += 2;
      while (at < output.size() && !(output[at] >= 0x40 && output[at] <= 0x7E)) ++at;
    } else if (c == '\x1b') {
      ++at;
    } else if (c != ' ' && c != '\r' && c != '\n') {
      text += c;
    }
  }
  std::size_t from = 0;
  for (int index = 1; index <= count; ++index) {
    // Two lines reduce to "361362": "361" is found at 0, so the search for "362" starts at 1 and
    // finds it at 3. Text before the first match, such as the prompt and the echoed count, is
    // passed over.
    std::size_t found = text.find("36" + std::to_string(index), from);
    if (found == std::string::npos) return false;
    from = found + 1;
  }
  return true;
}

}  // namespace

// The same spellings that the driver's --conditions option accepts.
std::string_view ConditionKey(Condition condition) {
  return condition == Condition::kQuiet ? "quiet" : "busy";
}

// Members are initialised in the order of their declaration, so settings_ and scratch_ have to be
// declared before shapes_, whose initialiser uses both.
Bench::Bench(Programs programs, Settings settings)
    : programs_(std::move(programs)),
      settings_(std::move(settings)),
      shapes_(scratch_, settings_.bigDirFiles, settings_.millionEntries) {
  shapes_.fileCount = settings_.fileCount;
}

// Works on a copy and leaves the rows alone, so a row that began as kNotMeasured still fails the
// run.
Figure Bench::NotRunning(Figure figure) const {
  figure.details.push_back("not measured: morvalen does not complete a run yet");
  return figure;
}

// Builds one environment per directory and keeps it for later runs. The map holds pointers, so a
// returned reference stays valid when further directories are added.
const ChildEnvironment& Bench::EnvironmentFor(const std::string& dir) {
  auto& environment = environments_[dir];
  if (!environment) {
    environment = std::make_unique<ChildEnvironment>(
        std::vector<std::pair<std::string, std::string>>{{"TEMP", dir}}, kDropped);
  }
  return *environment;
}

// The count followed by CR LF, as in "255\r\n"; the bare count names the input file.
std::string Bench::InputFor(int count) {
  return scratch_.InputFile(std::to_string(count), std::to_string(count) + "\r\n");
}

// A run of `program` with TEMP set to `dir` and the count typed on standard
// input is right when it exits with 0, printed the progress lines (the
// program also its prompt and the echo of the count before them) and left no
// test file behind.
void Bench::CheckRun(const std::string& program, const std::string& dir, int count, int exitCode) {
  std::string output = ReadWholeFile(scratch_.OutputFile());
  std::string lines = ProgressLines(count);
  bool isProgram = program == programs_.morvalen;
  std::string what = program + " (count " + std::to_string(count) + ", TEMP " + dir + ")";
  if (exitCode != 0) {
    throw RunFailure(what + " ended with exit code " + std::to_string(exitCode) + ", output " +
                     Quote(output));
  }
  // ends_with is tested first, so the subtraction cannot wrap around. The 64 bytes leave room for
  // prompt and echo: with count 3 the lines take 27 bytes and the whole output may take 91. With
  // count 0 there are no lines, and a short output starting with "?" is enough.
  bool outputRight = isProgram ? output.ends_with(lines) && output.starts_with("?") &&
                                     output.size() - lines.size() <= 64
                               : output == lines;
  if (!outputRight) throw RunFailure(what + " printed " + Quote(output));
  // Counting also removes the files, so a failed run does not spoil the next one in the same
  // directory.
  int left = SweepTestFiles(dir, count);
  if (left != 0) throw RunFailure(what + " left " + std::to_string(left) + " test files");
}

// Environment and input are prepared before the run, and the check comes after its time was taken,
// so neither adds to the result.
double Bench::TimedRun(const std::string& program, const std::string& dir, int count) {
  const ChildEnvironment& environment = EnvironmentFor(dir);
  std::string input = InputFor(count);
  RunOutcome outcome = RunRedirected({program}, environment, input, scratch_.OutputFile());
  CheckRun(program, dir, count, outcome.exitCode);
  return outcome.seconds;
}

double Bench::PeakRun(const std::string& program, const std::string& dir, int count) {
  const ChildEnvironment& environment = EnvironmentFor(dir);
  std::string input = InputFor(count);
  // Starts as a failure, so CheckRun() rejects the run if no exit code is stored here.
  int exitCode = -1;
  long peak = PeakResidentKb(program, environment, input, scratch_.OutputFile(), exitCode);
  CheckRun(program, dir, count, exitCode);
  // Tested after CheckRun(), so a run that went wrong is reported with its own reason and not as a
  // missing peak.
  if (peak < 0) throw RunFailure(program + ": no high-water mark read at its exit");
  return static_cast<double>(peak);
}

// A baseline failure is rethrown as a plain runtime_error and ends the benchmark, because the
// ratios need a working baseline. A failure of morvalen is kept in broken_ and returned; an empty
// string means it completed its 3 files.
std::string Bench::CheckProgramRuns() {
  const std::string dir = shapes_.Get(Shape::kUpperCase).temp;
  try {
    TimedRun(programs_.fullBaseline, dir, 3);
    TimedRun(programs_.minimalBaseline, dir, 3);
  } catch (const RunFailure& failure) {
    throw std::runtime_error(std::string("a baseline does not run: ") + failure.what());
  }
  try {
    TimedRun(programs_.morvalen, dir, 3);
  } catch (const RunFailure& failure) {
    broken_ = failure.what();
  }
  return broken_;
}

Figure Bench::StartUp() {
  // The row starts as kNotMeasured, so both early returns below yield a failing figure without
  // further work.
  Figure figure{"3. start-up, exec to exit answering 0 (morvalen / minimal baseline)",
                {{"", "", "<= " + Fixed(kStartUpTarget, 2), Verdict::kNotMeasured}},
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  const std::string dir = shapes_.Get(Shape::kUpperCase).temp;
  std::vector<double> ratios;
  std::vector<double> timesProgram;
  std::vector<double> timesMinimal;
  try {
    // At full scale this is 61 to 201 rounds of 6 runs, 366 to 1206 runs in all, with no new round
    // after 30 seconds once 61 are done.
    Rounds rounds(settings_.scale, 201, 61, 30);
    while (rounds.Another()) {
      double program = kNoTime;
      double minimal = kNoTime;
      for (int step = 0; step < 2 * kRepeats; ++step) {
        // Alternates the two programs and swaps which goes first from round to round: round 1
        // starts with the baseline, round 2 with morvalen. Each gets kRepeats runs per round, and
        // neither gains from its place in the order.
        if ((rounds.Done() + step) % 2 == 0) {
          program = std::min(program, TimedRun(programs_.morvalen, dir, 0));
        } else {
          minimal = std::min(minimal, TimedRun(programs_.minimalBaseline, dir, 0));
        }
      }
      // Dividing within a round compares runs made close together, so a machine that slows down
      // over the whole figure affects both sides alike.
      ratios.push_back(program / minimal);
      timesProgram.push_back(program);
      timesMinimal.push_back(minimal);
    }
  } catch (const RunFailure& failure) {
    figure.details.push_back(failure.what());
    return figure;
  }
  Summary summary = Summarize(ratios);
  figure.rows[0].value = DescribeWithSlow(ratios, 2, kStartUpTarget * 1.15);
  // The median of the per-round ratios is judged. The two median times in the details are
  // informative, and their quotient may differ from it.
  figure.rows[0].verdict = AtMost(summary.median, kStartUpTarget);
  figure.details.push_back("median exec to exit: morvalen " + Microseconds(Median(timesProgram)) +
                           ", minimal baseline " + Microseconds(Median(timesMinimal)));
  return figure;
}

Figure Bench::TerminalOutput() {
  const int count = settings_.fileCount;
  const std::string lines = ProgressLines(count);
  Figure figure{"4. terminal output of " + std::to_string(count) +
                    " files on 80x25 (bytes / bytes of the progress lines)",
                {{"", "", "<= 3.00", Verdict::kNotMeasured}},
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  const std::string dir = shapes_.Get(Shape::kUpperCase).temp;
  // Not taken from EnvironmentFor(), whose environments set TEMP but not TERM.
  ChildEnvironment environment({{"TEMP", dir}, {"TERM", "xterm"}}, kDropped);
  TerminalSession session;
  // A lone CR is what the Enter key sends on a terminal; the input files use CR LF.
  session.typed = std::to_string(count) + "\r";
  std::vector<double> bytes;
  std::string sample;
  for (int run = 0; run < 3; ++run) {
    TerminalOutcome outcome = RunOnTerminal(programs_.morvalen, environment, session);
    // Swept before the outcome is judged, so the files are removed and their number known even
    // when the run timed out.
    int left = SweepTestFiles(dir, count);
    if (outcome.timedOut || outcome.exitCode != 0 || left != 0 ||
        !ShowsProgressLines(outcome.output, count)) {
      figure.details.push_back(
          "the run on the terminal " +
          std::string(outcome.timedOut
                          ? "did not end in time"
                          : "ended with exit code " + std::to_string(outcome.exitCode)) +
          ", left " + std::to_string(left) + " test files; its output (" +
          std::to_string(outcome.output.size()) + " bytes) began " + Quote(outcome.output, 200));
      return figure;
    }
    bytes.push_back(static_cast<double>(outcome.output.size()));
    sample = outcome.output;
  }
  double median = Median(bytes);
  // For 255 files the progress lines take 81 + 900 + 1716 = 2697 bytes, for numbers of one, two
  // and three digits, so the limit of 3 allows 8091 bytes.
  double ratio = median / static_cast<double>(lines.size());
  figure.rows[0].value = Fixed(ratio, 2) + " (" + Fixed(median, 0) + " bytes against " +
                         std::to_string(lines.size()) + ", runs " + std::to_string(bytes.size()) +
                         ", range " + Fixed(Summarize(bytes).low, 0) + "-" +
                         Fixed(Summarize(bytes).high, 0) + " bytes)";
  // Judges the unrounded ratio: 3.004 is shown as 3.00 and still misses.
  figure.rows[0].verdict = AtMost(ratio, 3.0);
  std::size_t escapes = 0;
  // `sample` holds the output of the last run only; each ESC byte counts as one sequence.
  for (char c : sample) escapes += c == '\x1b' ? 1 : 0;
  figure.details.push_back(
      "escape sequences in one run: " + std::to_string(escapes) + "; the run ends " +
      Quote(std::string_view(sample).substr(sample.size() > 120 ? sample.size() - 120 : 0), 120));
  return figure;
}

}  // namespace morvalen::bench
