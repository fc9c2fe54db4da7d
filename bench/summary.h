// The median and spread of a set of samples.
#pragma once

#include <span>
#include <string>

namespace morvalen::bench {

struct Summary {
  double median = 0;
  double lowQuartile = 0;
  double highQuartile = 0;
  double low = 0;
  double high = 0;
  std::size_t count = 0;
};

// Quartiles by linear interpolation between order statistics. An empty set
// gives a Summary with count 0.
Summary Summarize(std::span<const double> samples);

// "1.08 (quartiles 1.05-1.12, range 1.01-1.30, n=61)" with `digits` decimals.
std::string Describe(const Summary& summary, int digits);

// The share of samples above `limit`, in per cent.
double ShareAbove(std::span<const double> samples, double limit);

// Describe's text with the share of slow samples (above `slow`) after it:
// "1.08 (quartiles 1.05-1.12, range 1.01-1.30, n=61; 3% slow)".
std::string DescribeWithSlow(std::span<const double> samples, int digits, double slow);

}  // namespace morvalen::bench
