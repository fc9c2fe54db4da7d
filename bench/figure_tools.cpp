/*
 * Paces the rounds of a figure and formats and judges its values. A figure loops while
 * Rounds::Another() agrees, collects samples, and passes them through Median() and AtMost() or
 * AimAtMost() to get a verdict. ProgressLines() builds the text a run is expected to print, byte
 * for byte.
 */
#include "figure_tools.h"

#include <cstdio>

#include "summary.h"

namespace morvalen::bench {

// `least` wins over a scaled-down `wanted`, and a scale below 0.2 shortens the time budget no
// further.
Rounds::Rounds(double scale, int wanted, int least, double budgetSeconds)
    : wanted_(std::max(least, static_cast<int>(wanted * scale))),
      least_(least),
      budget_(budgetSeconds * std::max(scale, 0.2)),
      start_(std::chrono::steady_clock::now()) {}

// Time is ignored until least_ rounds are done. The round is counted as it begins, so inside the
// loop Done() is its number, starting at 1.
bool Rounds::Another() {
  double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  if (done_ >= wanted_ || (done_ >= least_ && spent > budget_)) return false;
  ++done_;
  return true;
}

std::string ProgressLines(int count) {
  std::string lines;
  for (int index = 1; index <= count; ++index) lines += " 36  " + std::to_string(index) + " \r\n";
  return lines;
}

// The backslash is escaped too, as \x5C, so an escape in the result cannot be mistaken for printed
// text. `limit` counts input bytes, not characters of the result.
std::string Quote(std::string_view bytes, std::size_t limit) {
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

std::string Megabytes(double kilobytes) {
  return Fixed(kilobytes / 1024, 2) + " MB";
}

double Median(const std::vector<double>& samples) {
  return Summarize(samples).median;
}

Verdict AtMost(double value, double limit) {
  return value <= limit ? Verdict::kMet : Verdict::kMissed;
}

Verdict AimAtMost(double value, double limit) {
  return value <= limit ? Verdict::kAimMet : Verdict::kAimMissed;
}

}  // namespace morvalen::bench
