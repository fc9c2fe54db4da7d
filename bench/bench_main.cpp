// The benchmark driver: runs the program and the baselines side by side and
// prints the figures with their targets. Exit code 0 when every target
// holds, 1 when one is missed or cannot be measured, 2 on a usage error.
//
//   morvalen_bench [--morvalen PATH] [--full PATH] [--minimal PATH]
//                  [--figures 1,2,3,4,5] [--shapes tmp,upper,...]
//                  [--conditions quiet,busy] [--quick] [--big-files N]
//                  [--million-entries N] [--profile]
//
// The paths default to the programs built next to the driver. --profile
// counts the instructions and the host calls per file instead of timing.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "figures.h"
#include "interruption.h"

namespace {

using morvalen::bench::Bench;
using morvalen::bench::Condition;
using morvalen::bench::Figure;
using morvalen::bench::FigureRow;
using morvalen::bench::Programs;
using morvalen::bench::Settings;
using morvalen::bench::Verdict;

// A bare file name gives ".", "/b/bench/driver" gives "/b/bench". A slash only at the start leaves
// an empty string, which still works as a prefix for "/morvalen".
std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The kernel's link to the running executable comes first, because argv[0] has no slash when a
// shell found the program through PATH; argv[0] serves only when the link cannot be read.
std::string SelfDirectory(const char* argv0) {
  char link[4096];
  ssize_t got = readlink("/proc/self/exe", link, sizeof link - 1);
  // readlink writes no terminating zero, so the string takes its length from the return value.
  if (got > 0) return DirectoryOf(std::string(link, static_cast<std::size_t>(got)));
  return DirectoryOf(argv0);
}

const char* VerdictText(Verdict verdict) {
  switch (verdict) {
    case Verdict::kMet:
      return "MET";
    case Verdict::kMissed:
      return "MISSED";
    case Verdict::kReported:
      return "";
    case Verdict::kAimMet:
      return "aim met";
    case Verdict::kAimMissed:
      return "aim missed";
    case Verdict::kNotMeasured:
      break;
  }
  return "NOT MEASURED";
}

// A missed aim or a merely reported value does not fail the run; an unmeasured target does, so a
// figure that broke off cannot count as met.
bool Fails(Verdict verdict) {
  return verdict == Verdict::kMissed || verdict == Verdict::kNotMeasured;
}

// Empty fields pick the layout. A row without a label is the figure's headline, with "(report)" in
// place of an empty target; a label without a target prints no verdict; a label with a target puts
// all four fields in columns.
void PrintRow(const FigureRow& row) {
  if (row.label.empty()) {
    if (!row.value.empty()) std::printf("   figure: %s\n", row.value.c_str());
    std::printf("   target: %s   %s\n", row.target.empty() ? "(report)" : row.target.c_str(),
                VerdictText(row.verdict));
    return;
  }
  if (row.target.empty()) {
    std::printf("   %-44s %s\n", row.label.c_str(), row.value.c_str());
    return;
  }
  std::printf("   %-44s %-52s %-13s %s\n", row.label.c_str(), row.value.c_str(), row.target.c_str(),
              VerdictText(row.verdict));
}

// Prints the figure; whether it fails the run.
bool Print(const Figure& figure) {
  std::printf("%s\n", figure.title.c_str());
  // A figure without rows has measured nothing, so it starts out as failed.
  bool fails = figure.rows.empty();
  for (const FigureRow& row : figure.rows) {
    PrintRow(row);
    fails = fails || Fails(row.verdict);
  }
  for (const std::string& detail : figure.details) std::printf("   - %s\n", detail.c_str());
  // The next figure may take long, and a piped standard output would hold this one back until
  // then.
  std::fflush(stdout);
  return fails;
}

// Gives nothing for an unknown key. The bound is at <= size, so the piece after the last comma is
// read even when empty: "quiet,busy" has pieces at 0 and 6 and ends with at = 11, while "quiet,"
// and an empty list yield an empty key and are refused.
std::optional<std::vector<Condition>> ParseConditions(const std::string& list) {
  std::vector<Condition> conditions;
  for (std::size_t at = 0; at <= list.size();) {
    std::size_t comma = std::min(list.find(',', at), list.size());
    std::string key = list.substr(at, comma - at);
    if (key == "quiet") {
      conditions.push_back(Condition::kQuiet);
    } else if (key == "busy") {
      conditions.push_back(Condition::kBusy);
    } else {
      return std::nullopt;
    }
    at = comma + 1;
  }
  return conditions;
}

int Usage() {
  std::fprintf(stderr,
               "usage: morvalen_bench [--morvalen PATH] [--full PATH] [--minimal PATH]\n"
               "                      [--figures 1,2,3,4,5] [--shapes "
               "tmp,upper,mktemp,long,deep,big,million]\n"
               "                      [--conditions quiet,busy] [--quick] [--big-files N]\n"
               "                      [--million-entries N] [--profile]\n");
  return 2;
}

struct Options {
  Programs programs;
  Settings settings;
  std::string figures = "1,2,3,4,5";
  bool profile = false;
};

// Reads the option at args[i] and moves i onto its value if it takes one; the loop in main then
// steps past it. False means a usage error: an unknown name, a bad list or no value left. `name`
// is bound to the string, not to i, so it still names the option after i moves.
bool ParseOption(const std::vector<std::string>& args, std::size_t& i, Options& options) {
  const std::string& name = args[i];
  if (name == "--quick") {
    // Cuts rounds and time to a fifth, but not below a figure's least number of rounds: for
    // StartUp, 201 rounds become max(61, 40) = 61 and 30 seconds become 6.
    options.settings.scale = 0.2;
    return true;
  }
  if (name == "--profile") {
    options.profile = true;
    return true;
  }
  if (i + 1 >= args.size()) return false;
  const std::string& value = args[++i];
  if (name == "--morvalen") {
    options.programs.morvalen = value;
  } else if (name == "--full") {
    options.programs.fullBaseline = value;
  } else if (name == "--minimal") {
    options.programs.minimalBaseline = value;
  } else if (name == "--figures") {
    options.figures = value;
  } else if (name == "--big-files") {
    options.settings.bigDirFiles = std::atol(value.c_str());
  } else if (name == "--million-entries") {
    options.settings.millionEntries = std::atol(value.c_str());
  } else if (name == "--shapes") {
    auto shapes = morvalen::bench::ParseShapes(value);
    if (!shapes) return false;
    options.settings.shapes = *shapes;
  } else if (name == "--conditions") {
    auto conditions = ParseConditions(value);
    if (!conditions) return false;
    options.settings.conditions = *conditions;
  } else {
    return false;
  }
  return true;
}

// Runs the figures asked for; whether every target holds.
bool RunFigures(Bench& bench, const Options& options) {
  if (options.profile) {
    // Both figures are printed, but only the instruction count decides the result; --figures plays
    // no part here.
    const bool instructionsMissed = Print(bench.InstructionsPerFile());
    Print(bench.HostCallsPerFile());
    return !instructionsMissed;
  }
  bool allMet = true;
  // Looks for the digit anywhere in the list, so separators do not matter. A miss only clears
  // allMet; the later figures are still measured.
  auto report = [&](char number, Figure (Bench::*measure)()) {
    if (options.figures.find(number) == std::string::npos) return;
    if (Print((bench.*measure)())) allMet = false;
  };
  report('1', &Bench::WholeRuns);
  report('2', &Bench::MillionEntries);
  report('3', &Bench::StartUp);
  report('4', &Bench::TerminalOutput);
  report('5', &Bench::PeakMemory);
  std::printf("%s\n", allMet ? "all targets met" : "some targets missed or not measured");
  return allMet;
}

}  // namespace

int main(int argc, char** argv) {
  std::string here = SelfDirectory(argv[0]);
  Options options;
  // For a driver in /b/bench these are /b/morvalen, /b/bench/baseline_full and
  // /b/bench/baseline_minimal. They are set before parsing so that an option can replace one and
  // leave the others.
  options.programs = {DirectoryOf(here) + "/morvalen", here + "/baseline_full",
                      here + "/baseline_minimal"};
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!ParseOption(args, i, options)) return Usage();
  }
  const Settings& settings = options.settings;

  // Zeroed, so that a failed getrlimit leaves a limit of 0 and ends in the refusal below.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  // A run holds all its test files open at once and child processes inherit this limit, so 16
  // descriptors are kept spare for everything else: 255 files need 271.
  if (files.rlim_cur < static_cast<rlim_t>(settings.fileCount + 16)) {
    std::fprintf(stderr, "morvalen_bench: ulimit -n is %llu; a run of %d files needs more\n",
                 static_cast<unsigned long long>(files.rlim_cur), settings.fileCount);
    return 2;
  }

  // Must come before Bench is built, because Bench owns the scratch directories that an interrupt
  // should not leave behind.
  morvalen::bench::CatchInterrupts();
  int exitCode = 2;
  try {
    // Local to the try block, so unwinding destroys it before a handler below runs and before the
    // process ends by the signal.
    Bench bench(options.programs, settings);
    std::printf("morvalen benchmark: %s against %s and %s\n", options.programs.morvalen.c_str(),
                options.programs.fullBaseline.c_str(), options.programs.minimalBaseline.c_str());
    // A failing morvalen does not stop the driver: figures such as StartUp then come out as NOT
    // MEASURED, which leads to exit code 1. A failing baseline throws instead and gives 2.
    std::string broken = bench.CheckProgramRuns();
    if (!broken.empty())
      std::printf("morvalen does not complete a run of 3 files: %s\n", broken.c_str());
    std::fflush(stdout);
    exitCode = RunFigures(bench, options) ? 0 : 1;
  } catch (const morvalen::bench::Interrupted&) {
    std::fprintf(stderr, "morvalen_bench: interrupted; scratch directories removed\n");
    morvalen::bench::EndByInterruptSignal();
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "morvalen_bench: %s\n", failure.what());
    exitCode = 2;
  }
  // Covers a signal that was recorded but did not surface as Interrupted, such as one that arrives
  // after the last figure.
  if (morvalen::bench::InterruptSignal() != 0) morvalen::bench::EndByInterruptSignal();
  return exitCode;
}
