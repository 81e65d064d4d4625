#include "testing/support/bench_stats.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace korvel::testing {

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // A fraction such as 0.07 times 100 comes out a hair above 7; the allowance keeps such
  // products on their whole rank instead of the next one.
  const double rank = std::ceil(fraction * static_cast<double>(values.size()) - 1e-9);
  if (!(rank > 1)) return values.front();  // also a fraction that is not a number
  if (rank >= static_cast<double>(values.size())) return values.back();
  return values[static_cast<std::size_t>(rank) - 1];
}

}  // namespace korvel::testing
