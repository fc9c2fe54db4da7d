#include "figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>

#include "process_run.h"
#include "summary.h"
#include "terminal_run.h"

namespace morvalen::bench {

namespace {

using Clock = std::chrono::steady_clock;

// A figure that cannot be measured because a run went wrong.
struct RunFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Runs of each program per round; the best of them counts.
constexpr int kRepeats = 3;
constexpr double kNoTime = 1e30;

// Variables that would change what the program does or slow it down.
const std::vector<std::string> kDropped = {"MORVALEN_", "NO87=", "TEMP="};

std::string ProgressLines(int count) {
  std::string lines;
  for (int index = 1; index <= count; ++index) lines += " 36  " + std::to_string(index) + " \r\n";
  return lines;
}

std::string Quote(std::string_view bytes, std::size_t limit = 60) {
  std::string text;
  for (char c : bytes.substr(0, limit)) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  if (bytes.size() > limit) text += "...";
  return "\"" + text + "\"";
}

std::string Fixed(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

std::string Microseconds(double seconds) {
  return Fixed(seconds * 1e6, 0) + " us";
}

double Median(const std::vector<double>& samples) {
  return Summarize(samples).median;
}

Verdict AtMost(double value, double limit) {
  return value <= limit ? Verdict::kMet : Verdict::kMissed;
}

// Rounds of a figure: `wanted` (scaled), at least `least`, and no new round
// once `budgetSeconds` have gone by.
class Rounds {
 public:
  Rounds(double scale, int wanted, int least, double budgetSeconds)
      : wanted_(std::max(least, static_cast<int>(wanted * scale))),
        least_(least),
        budget_(budgetSeconds * std::max(scale, 0.2)),
        start_(Clock::now()) {}

  bool Another() {
    double spent = std::chrono::duration<double>(Clock::now() - start_).count();
    if (done_ >= wanted_ || (done_ >= least_ && spent > budget_)) return false;
    ++done_;
    return true;
  }
  int Done() const { return done_; }

 private:
  int wanted_;
  int least_;
  double budget_;
  Clock::time_point start_;
  int done_ = 0;
};

// Whether the terminal output shows every progress line in order: with the
// escape sequences, line ends and blanks taken out (blank cells need not be
// drawn), "36" and each file number follow one another.
bool ShowsProgressLines(std::string_view output, int count) {
  std::string text;
  for (std::size_t at = 0; at < output.size(); ++at) {
    char c = output[at];
    if (c == '\x1b' && at + 1 < output.size() && output[at + 1] == '[') {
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
    std::size_t found = text.find("36" + std::to_string(index), from);
    if (found == std::string::npos) return false;
    from = found + 1;
  }
  return true;
}

}  // namespace

Bench::Bench(Programs programs, Settings settings)
    : programs_(std::move(programs)), settings_(settings) {}

Figure Bench::NotRunning(Figure figure) const {
  figure.details.push_back("not measured: morvalen does not complete a run yet");
  return figure;
}

const ChildEnvironment& Bench::EnvironmentFor(const std::string& dir) {
  auto& environment = environments_[dir];
  if (!environment) {
    environment = std::make_unique<ChildEnvironment>(
        std::vector<std::pair<std::string, std::string>>{{"TEMP", dir}}, kDropped);
  }
  return *environment;
}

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
  bool outputRight = isProgram ? output.ends_with(lines) && output.starts_with("?") &&
                                     output.size() - lines.size() <= 64
                               : output == lines;
  if (!outputRight) throw RunFailure(what + " printed " + Quote(output));
  int left = scratch_.SweepTestFiles(dir, count);
  if (left != 0) throw RunFailure(what + " left " + std::to_string(left) + " test files");
}

double Bench::TimedRun(const std::string& program, const std::string& dir, int count) {
  const ChildEnvironment& environment = EnvironmentFor(dir);
  std::string input = InputFor(count);
  RunOutcome outcome = RunRedirected(program, environment, input, scratch_.OutputFile());
  CheckRun(program, dir, count, outcome.exitCode);
  return outcome.seconds;
}

double Bench::PeakRun(const std::string& program, const std::string& dir, int count) {
  const ChildEnvironment& environment = EnvironmentFor(dir);
  std::string input = InputFor(count);
  int exitCode = -1;
  long peak = PeakResidentKb(program, environment, input, scratch_.OutputFile(), exitCode);
  CheckRun(program, dir, count, exitCode);
  if (peak < 0) throw RunFailure(program + ": no high-water mark read at its exit");
  return static_cast<double>(peak);
}

std::string Bench::CheckProgramRuns() {
  try {
    TimedRun(programs_.fullBaseline, scratch_.EmptyDir(), 3);
    TimedRun(programs_.minimalBaseline, scratch_.EmptyDir(), 3);
  } catch (const std::exception& failure) {
    throw std::runtime_error(std::string("a baseline does not run: ") + failure.what());
  }
  try {
    TimedRun(programs_.morvalen, scratch_.EmptyDir(), 3);
  } catch (const std::exception& failure) {
    broken_ = failure.what();
  }
  return broken_;
}

Figure Bench::AgainstBaselines() {
  Figure figure{"1. against the bare system calls (morvalen / full baseline)",
                "",
                "<= 1.30 (aim 1.10)",
                Verdict::kNotMeasured,
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  const int count = settings_.fileCount;
  const std::string dir = scratch_.EmptyDir();
  std::vector<double> toFull;
  std::vector<double> toMinimal;
  std::vector<double> timesProgram;
  std::vector<double> timesFull;
  std::vector<double> timesMinimal;
  try {
    Rounds rounds(settings_.scale, 41, 5, 60);
    while (rounds.Another()) {
      // Each program runs kRepeats times in a round, the three in turn and
      // the order rotating from round to round; the best time of each
      // counts, which keeps out the runs another process got in the way of.
      double program = kNoTime;
      double full = kNoTime;
      double minimal = kNoTime;
      for (int step = 0; step < 3 * kRepeats; ++step) {
        switch ((rounds.Done() + step) % 3) {
          case 0:
            program = std::min(program, TimedRun(programs_.morvalen, dir, count));
            break;
          case 1:
            full = std::min(full, TimedRun(programs_.fullBaseline, dir, count));
            break;
          default:
            minimal = std::min(minimal, TimedRun(programs_.minimalBaseline, dir, count));
            break;
        }
      }
      toFull.push_back(program / full);
      toMinimal.push_back(program / minimal);
      timesProgram.push_back(program);
      timesFull.push_back(full);
      timesMinimal.push_back(minimal);
    }
  } catch (const RunFailure& failure) {
    figure.details.push_back(failure.what());
    return figure;
  }
  Summary summary = Summarize(toFull);
  figure.value = Describe(summary, 2);
  figure.verdict = AtMost(summary.median, 1.30);
  figure.details.push_back("against the minimal baseline (create, six pwrites, close, unlink): " +
                           Describe(Summarize(toMinimal), 2));
  figure.details.push_back("median run of " + std::to_string(count) + " files: morvalen " +
                           Microseconds(Median(timesProgram)) + ", full baseline " +
                           Microseconds(Median(timesFull)) + ", minimal baseline " +
                           Microseconds(Median(timesMinimal)));
  return figure;
}

Figure Bench::LargeDirectory() {
  const int big = settings_.bigDirFiles;
  Figure figure{"2. flat in a large directory (marginal cost per file, " + std::to_string(big) +
                    " unrelated files in TEMP / empty TEMP)",
                "",
                "<= 1.50",
                Verdict::kNotMeasured,
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  const int many = settings_.fileCount;
  const int few = settings_.smallFileCount;
  const double extra = many - few;

  auto fillStart = Clock::now();
  if (ScratchArea::CountEntries(scratch_.BigDir()) < big) scratch_.FillBig(big);
  double fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();

  std::vector<double> programRatios;
  std::vector<double> baselineRatios;
  std::vector<double> programBigMarginal;
  std::vector<double> programEmptyMarginal;
  try {
    Rounds rounds(settings_.scale, 15, 3, 100);
    while (rounds.Another()) {
      // times[program][dir][count], the best of kRepeats runs each.
      double times[2][2][2] = {{{kNoTime, kNoTime}, {kNoTime, kNoTime}},
                               {{kNoTime, kNoTime}, {kNoTime, kNoTime}}};
      for (int step = 0; step < 8 * kRepeats; ++step) {
        int slot = (rounds.Done() * 3 + step) % 8;
        int who = slot / 4;
        int where = (slot / 2) % 2;
        int size = slot % 2;
        const std::string& program = who == 0 ? programs_.morvalen : programs_.fullBaseline;
        const std::string dir = where == 0 ? scratch_.EmptyDir() : scratch_.BigDir();
        double& best = times[who][where][size];
        best = std::min(best, TimedRun(program, dir, size == 0 ? few : many));
      }
      auto marginal = [&](int who, int where) {
        return (times[who][where][1] - times[who][where][0]) / extra;
      };
      programRatios.push_back(marginal(0, 1) / marginal(0, 0));
      baselineRatios.push_back(marginal(1, 1) / marginal(1, 0));
      programBigMarginal.push_back(marginal(0, 1));
      programEmptyMarginal.push_back(marginal(0, 0));
    }
  } catch (const RunFailure& failure) {
    figure.details.push_back(failure.what());
    return figure;
  }
  Summary summary = Summarize(programRatios);
  figure.value = Describe(summary, 2);
  figure.verdict = AtMost(summary.median, 1.50);
  figure.details.push_back("the same ratio for the full baseline (what the host itself adds): " +
                           Describe(Summarize(baselineRatios), 2));
  figure.details.push_back(
      "median marginal cost per file of morvalen: " + Microseconds(Median(programEmptyMarginal)) +
      " in the empty TEMP, " + Microseconds(Median(programBigMarginal)) +
      " in the large one; runs of " + std::to_string(many) + " less runs of " +
      std::to_string(few) + " files, over " + Fixed(extra, 0));
  figure.details.push_back("filling the large TEMP took " + Fixed(fillSeconds, 1) + " s");
  return figure;
}

Figure Bench::StartUp() {
  Figure figure{"3. start-up, exec to exit answering 0 (morvalen / minimal baseline)",
                "",
                "<= 2.00",
                Verdict::kNotMeasured,
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  const std::string dir = scratch_.EmptyDir();
  std::vector<double> ratios;
  std::vector<double> timesProgram;
  std::vector<double> timesMinimal;
  try {
    Rounds rounds(settings_.scale, 101, 5, 30);
    while (rounds.Another()) {
      double program = kNoTime;
      double minimal = kNoTime;
      for (int step = 0; step < 2 * kRepeats; ++step) {
        if ((rounds.Done() + step) % 2 == 0) {
          program = std::min(program, TimedRun(programs_.morvalen, dir, 0));
        } else {
          minimal = std::min(minimal, TimedRun(programs_.minimalBaseline, dir, 0));
        }
      }
      ratios.push_back(program / minimal);
      timesProgram.push_back(program);
      timesMinimal.push_back(minimal);
    }
  } catch (const RunFailure& failure) {
    figure.details.push_back(failure.what());
    return figure;
  }
  Summary summary = Summarize(ratios);
  figure.value = Describe(summary, 2);
  figure.verdict = AtMost(summary.median, 2.0);
  figure.details.push_back("median exec to exit: morvalen " + Microseconds(Median(timesProgram)) +
                           ", minimal baseline " + Microseconds(Median(timesMinimal)));
  return figure;
}

Figure Bench::TerminalOutput() {
  const int count = settings_.fileCount;
  const std::string lines = ProgressLines(count);
  Figure figure{"4. terminal output of " + std::to_string(count) +
                    " files on 80x25 (bytes / bytes of the progress lines)",
                "",
                "<= 3.00",
                Verdict::kNotMeasured,
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  ChildEnvironment environment({{"TEMP", scratch_.EmptyDir()}, {"TERM", "xterm"}}, kDropped);
  TerminalSession session;
  session.typed = std::to_string(count) + "\r";
  std::vector<double> bytes;
  std::string sample;
  for (int run = 0; run < 3; ++run) {
    TerminalOutcome outcome = RunOnTerminal(programs_.morvalen, environment, session);
    int left = scratch_.SweepTestFiles(scratch_.EmptyDir(), count);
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
  double ratio = median / static_cast<double>(lines.size());
  figure.value = Fixed(ratio, 2) + " (" + Fixed(median, 0) + " bytes against " +
                 std::to_string(lines.size()) + ", runs " + std::to_string(bytes.size()) +
                 ", range " + Fixed(Summarize(bytes).low, 0) + "-" +
                 Fixed(Summarize(bytes).high, 0) + " bytes)";
  figure.verdict = AtMost(ratio, 3.0);
  std::size_t escapes = 0;
  for (char c : sample) escapes += c == '\x1b' ? 1 : 0;
  figure.details.push_back(
      "escape sequences in one run: " + std::to_string(escapes) + "; the run ends " +
      Quote(std::string_view(sample).substr(sample.size() > 120 ? sample.size() - 120 : 0), 120));
  return figure;
}

Figure Bench::PeakMemory() {
  Figure figure{"5. peak resident memory of a " + std::to_string(settings_.fileCount) + "-file run",
                "",
                "<= 8.0 MB",
                Verdict::kNotMeasured,
                {}};
  if (!broken_.empty()) return NotRunning(figure);
  std::vector<double> programKb;
  std::vector<double> baselineKb;
  try {
    for (int run = 0; run < 5; ++run) {
      programKb.push_back(PeakRun(programs_.morvalen, scratch_.EmptyDir(), settings_.fileCount));
    }
    baselineKb.push_back(PeakRun(programs_.fullBaseline, scratch_.EmptyDir(), settings_.fileCount));
  } catch (const RunFailure& failure) {
    figure.details.push_back(failure.what());
    return figure;
  }
  Summary summary = Summarize(programKb);
  figure.value = Fixed(summary.median / 1024, 2) + " MB (range " + Fixed(summary.low / 1024, 2) +
                 "-" + Fixed(summary.high / 1024, 2) + " MB, n=" + std::to_string(summary.count) +
                 ")";
  figure.verdict = AtMost(summary.median / 1024, 8.0);
  figure.details.push_back("the high-water mark of the process image at exit; full baseline: " +
                           Fixed(Median(baselineKb) / 1024, 2) + " MB");
  return figure;
}

}  // namespace morvalen::bench
