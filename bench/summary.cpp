#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace morvalen::bench {

namespace {

double Quantile(const std::vector<double>& sorted, double fraction) {
  double position = fraction * static_cast<double>(sorted.size() - 1);
  auto below = static_cast<std::size_t>(position);
  if (below + 1 >= sorted.size()) return sorted.back();
  double weight = position - static_cast<double>(below);
  return sorted[below] * (1 - weight) + sorted[below + 1] * weight;
}

}  // namespace

Summary Summarize(std::span<const double> samples) {
  Summary summary;
  if (samples.empty()) return summary;
  std::vector<double> sorted(samples.begin(), samples.end());
  std::sort(sorted.begin(), sorted.end());
  summary.count = sorted.size();
  summary.median = Quantile(sorted, 0.5);
  summary.lowQuartile = Quantile(sorted, 0.25);
  summary.highQuartile = Quantile(sorted, 0.75);
  summary.low = sorted.front();
  summary.high = sorted.back();
  return summary;
}

std::string Describe(const Summary& summary, int digits) {
  char text[160];
  std::snprintf(text, sizeof text, "%.*f (quartiles %.*f-%.*f, range %.*f-%.*f, n=%zu)", digits,
                summary.median, digits, summary.lowQuartile, digits, summary.highQuartile, digits,
                summary.low, digits, summary.high, summary.count);
  return text;
}

}  // namespace morvalen::bench
