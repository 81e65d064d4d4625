#pragma once

// What the benchmark reports: medians and percentiles of its samples, and a markdown
// table of measures by leg.

#include <string>
#include <vector>

namespace korvel::testing::live {

// The median (the mean of the middle two for an even count); 0 for none.
double median(std::vector<double> values);
// The value at `fraction` (0 to 1) of the sorted samples, nearest rank; 0 for none.
double percentile(std::vector<double> values, double fraction);

// A table with a header row; every row has as many cells as the header.
struct BenchTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;

  std::string markdown() const;
};

// A number in printf's `format`, or "-" for none.
std::string figure(double value, const char* format);

}  // namespace korvel::testing::live
