#pragma once

// What a longer term saves against paying month by month, for the saving line and the
// best-value mark of the term choices. Amounts are whole currency units of one currency.
//
//   planSaving(10.0, 12, 90.0) == PlanSaving{.perMonth = 7.5, .percent = 25}
//   bestSavingTerm({{10, 1, 10}, {10, 6, 48}, {10, 12, 96}}) == 2   // equal per month: more months

#include <cstddef>
#include <optional>
#include <vector>

namespace korvel::app {

struct PlanValueEntry {
  // The price of one month in the same currency (the one-month plan's price).
  std::optional<double> monthlyBase;
  int months = 0;
  // The price of the whole term.
  std::optional<double> total;
};

struct PlanSaving {
  double perMonth = 0;
  // Whole percent, floored.
  int percent = 0;
  bool operator==(const PlanSaving&) const = default;
};

// None unless the term is longer than one month and both prices are given, finite and above
// 0; none when the term costs at least the months at the monthly base or the floored percent
// is 0.
std::optional<PlanSaving> planSaving(std::optional<double> monthlyBase, int months, std::optional<double> total);

// The index of the entry with the lowest price per month among those that save anything
// (prices within 0.0001 count as equal, and then the longer term wins); none when none saves.
std::optional<std::size_t> bestSavingTerm(const std::vector<PlanValueEntry>& entries);

}  // namespace korvel::app
