// The benchmark driver: runs the program and the baselines side by side and
// prints the five figures with their targets. Exit code 0 when every target
// holds, 1 when one is missed or cannot be measured, 2 on a usage error.
//
//   morvalen_bench [--morvalen PATH] [--full PATH] [--minimal PATH]
//                  [--figures 1,2,3,4,5] [--quick] [--big-files N]
//
// The paths default to the programs built next to the driver.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "figures.h"

namespace {

using morvalen::bench::Bench;
using morvalen::bench::Figure;
using morvalen::bench::Programs;
using morvalen::bench::Settings;
using morvalen::bench::Verdict;

std::string DirectoryOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string SelfDirectory(const char* argv0) {
  char link[4096];
  ssize_t got = readlink("/proc/self/exe", link, sizeof link - 1);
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
      return "REPORTED";
    case Verdict::kNotMeasured:
      break;
  }
  return "NOT MEASURED";
}

void Print(const Figure& figure) {
  std::printf("%s\n", figure.title.c_str());
  if (!figure.value.empty()) std::printf("   figure: %s\n", figure.value.c_str());
  std::printf("   target: %s   %s\n", figure.target.empty() ? "(report)" : figure.target.c_str(),
              VerdictText(figure.verdict));
  for (const std::string& detail : figure.details) std::printf("   - %s\n", detail.c_str());
  std::fflush(stdout);
}

int Usage() {
  std::fprintf(stderr,
               "usage: morvalen_bench [--morvalen PATH] [--full PATH] [--minimal PATH]\n"
               "                      [--figures 1,2,3,4,5] [--quick] [--big-files N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string here = SelfDirectory(argv[0]);
  Programs programs{DirectoryOf(here) + "/morvalen", here + "/baseline_full",
                    here + "/baseline_minimal"};
  Settings settings;
  std::string figures = "1,2,3,4,5";
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    bool hasValue = i + 1 < args.size();
    if (args[i] == "--morvalen" && hasValue) {
      programs.morvalen = args[++i];
    } else if (args[i] == "--full" && hasValue) {
      programs.fullBaseline = args[++i];
    } else if (args[i] == "--minimal" && hasValue) {
      programs.minimalBaseline = args[++i];
    } else if (args[i] == "--figures" && hasValue) {
      figures = args[++i];
    } else if (args[i] == "--big-files" && hasValue) {
      settings.bigDirFiles = std::atoi(args[++i].c_str());
    } else if (args[i] == "--quick") {
      settings.scale = 0.2;
    } else {
      return Usage();
    }
  }

  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < static_cast<rlim_t>(settings.fileCount + 16)) {
    std::fprintf(stderr, "morvalen_bench: ulimit -n is %llu; a run of %d files needs more\n",
                 static_cast<unsigned long long>(files.rlim_cur), settings.fileCount);
    return 2;
  }

  try {
    Bench bench(programs, settings);
    std::printf("morvalen benchmark: %s against %s and %s\n", programs.morvalen.c_str(),
                programs.fullBaseline.c_str(), programs.minimalBaseline.c_str());
    std::string broken = bench.CheckProgramRuns();
    if (!broken.empty())
      std::printf("morvalen does not complete a run of 3 files: %s\n", broken.c_str());
    std::fflush(stdout);

    bool allMet = true;
    auto report = [&](char number, Figure (Bench::*measure)()) {
      if (figures.find(number) == std::string::npos) return;
      Figure figure = (bench.*measure)();
      Print(figure);
      if (figure.verdict != Verdict::kMet && figure.verdict != Verdict::kReported) allMet = false;
    };
    report('1', &Bench::AgainstBaselines);
    report('2', &Bench::LargeDirectory);
    report('3', &Bench::StartUp);
    report('4', &Bench::TerminalOutput);
    report('5', &Bench::PeakMemory);
    std::printf("%s\n", allMet ? "all targets met" : "some targets missed or not measured");
    return allMet ? 0 : 1;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "morvalen_bench: %s\n", failure.what());
    return 2;
  }
}
