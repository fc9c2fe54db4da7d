/*
 * Turns a set of samples into order statistics and a line of text. Summarize sorts once and takes
 * every figure from that copy, while DescribeWithSlow returns to the raw samples for the slow
 * share.
 */
#include "summary.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace morvalen::bench {

namespace {

// `sorted` must be ascending and not empty, since size() - 1 wraps at zero. For 1, 2, 3, 4 and
// fraction 0.25, position is 0.75 and the result 1 * 0.25 + 2 * 0.75 = 1.75.
double Quantile(const std::vector<double>& sorted, double fraction) {
  double position = fraction * static_cast<double>(sorted.size() - 1);
  auto below = static_cast<std::size_t>(position);
  // A single sample has no upper neighbour to interpolate with.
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

double ShareAbove(std::span<const double> samples, double limit) {
  if (samples.empty()) return 0;
  // A sample equal to the limit does not count.
  const auto above = std::count_if(samples.begin(), samples.end(),
                                   [limit](double sample) { return sample > limit; });
  return 100.0 * static_cast<double>(above) / static_cast<double>(samples.size());
}

std::string DescribeWithSlow(std::span<const double> samples, int digits, double slow) {
  std::string text = Describe(Summarize(samples), digits);
  char share[48];
  std::snprintf(share, sizeof share, "; %.0f%% slow)", ShareAbove(samples, slow));
  // The share brings its own closing parenthesis, so "n=61)" becomes "n=61; 3% slow)".
  text.replace(text.size() - 1, 1, share);
  return text;
}

}  // namespace morvalen::bench
