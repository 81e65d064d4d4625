#pragma once

// What the benchmark reports: a markdown table of measures by leg (the medians and
// percentiles in it come from testing/support/bench_stats.h).

#include <string>
#include <vector>

namespace korvel::testing::live {

// A table with a header row; every row has as many cells as the header.
struct BenchTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  std::string markdown() const;
};

// A number in printf's `format`, or "-" for none.
std::string figure(double value, const char* format);

}  // namespace korvel::testing::live
