#pragma once

// The figures a benchmark reports from its samples (rounds, latencies): the median and
// percentiles. Each takes its samples by value and sorts that copy.

#include <vector>

namespace korvel::testing {

// The middle sample for an odd count, the mean of the middle two for an even count; 0 for
// none.
double median(std::vector<double> values);

// Nearest rank: the sample at 1-based position ceil(fraction x count) of the sorted
// samples, the position clamped to 1..count, so 0 gives the least and 1 the greatest; 0 for
// none.
double percentile(std::vector<double> values, double fraction);

}  // namespace korvel::testing
