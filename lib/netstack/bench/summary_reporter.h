#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace korvel::netstack::bench {

// A compared row of the summary: `row` measured against `reference` in the same rounds,
// by `counter`, with the aim for the ratio of their medians: at least `aim` for a rate
// (higherIsBetter), at most `aim` for a time.
struct Comparison {
  std::string row;
  std::string reference;
  std::string counter;  // "MB_per_s", "seconds"
  bool higherIsBetter = true;
  double aim = 1;
};

// Prints every run as the console reporter does and keeps their counters; rows named
// "<row>/round:<n>" are rounds of one row. summary() then prints, per row, the median of
// its rounds for each counter and, for the comparisons, the ratio of the medians and the
// ratio within each round (rows of a round ran back to back, so that a change of the
// machine's load between rounds moves both sides together).
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void summary(const std::vector<Comparison>& comparisons, const std::vector<std::string>& counters) const;

 private:
  // row -> round -> counter -> value (successful runs only)
  std::map<std::string, std::map<int, std::map<std::string, double>>> _rows;
  std::vector<std::string> _order;
};

}  // namespace korvel::netstack::bench
