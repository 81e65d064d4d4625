#include "lib/netstack/bench/summary_reporter.h"

#include "testing/support/bench_stats.h"

#include <cstdio>
#include <optional>
#include <ostream>

namespace korvel::netstack::bench {

namespace {

// None for no samples, so that a figure that never ran shows as missing rather than as 0.
std::optional<double> median(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  return korvel::testing::median(values);
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const auto& run : runs) {
    if (run.error_occurred) continue;
    std::string name = run.run_name.function_name;
    int round = 1;
    if (const auto at = name.find("/round:"); at != std::string::npos) {
      round = std::atoi(name.c_str() + at + 7);
      name.resize(at);
    }
    if (!_rows.contains(name)) _order.push_back(name);
    auto& values = _rows[name][round];
    for (const auto& [counter, value] : run.counters) values[counter] = value.value;
  }
}

void SummaryReporter::summary(const std::vector<Comparison>& comparisons,
                              const std::vector<std::string>& counters) const {
  auto& out = GetOutputStream();
  char line[512];
  out << "\nMedians of the rounds (rows of one round run back to back):\n";
  std::snprintf(line, sizeof line, "%-34s %7s", "row", "rounds");
  out << line;
  for (const auto& counter : counters) {
    std::snprintf(line, sizeof line, " %14s", counter.c_str());
    out << line;
  }
  out << "\n";
  const auto collect = [this](const std::string& row, const std::string& counter) {
    std::vector<double> values;
    if (auto it = _rows.find(row); it != _rows.end()) {
      for (const auto& [round, byCounter] : it->second) {
        if (auto c = byCounter.find(counter); c != byCounter.end()) values.push_back(c->second);
      }
    }
    return values;
  };
  for (const auto& row : _order) {
    std::snprintf(line, sizeof line, "%-34s %7zu", row.c_str(), _rows.at(row).size());
    out << line;
    for (const auto& counter : counters) {
      const auto m = median(collect(row, counter));
      if (m) {
        std::snprintf(line, sizeof line, " %14.3f", *m);
      } else {
        std::snprintf(line, sizeof line, " %14s", "-");
      }
      out << line;
    }
    out << "\n";
  }
  if (comparisons.empty()) return;
  out << "\nComparisons (row / reference; for times below 1 is faster):\n";
  for (const auto& c : comparisons) {
    const auto row = median(collect(c.row, c.counter));
    const auto reference = median(collect(c.reference, c.counter));
    if (!row || !reference || *reference == 0) continue;
    const double ratio = *row / *reference;
    const bool met = c.higherIsBetter ? ratio >= c.aim : ratio <= c.aim;
    std::snprintf(line, sizeof line, "%-34s %-9s %5.2fx of %-28s (aim %s%.2fx: %s) per round:", c.row.c_str(),
                  c.counter.c_str(), ratio, c.reference.c_str(), c.higherIsBetter ? ">=" : "<=", c.aim,
                  met ? "met" : "missed");
    out << line;
    const auto rowRounds = _rows.find(c.row);
    const auto refRounds = _rows.find(c.reference);
    for (const auto& [round, values] : rowRounds->second) {
      const auto ref = refRounds->second.find(round);
      if (ref == refRounds->second.end()) continue;
      const auto a = values.find(c.counter);
      const auto b = ref->second.find(c.counter);
      if (a == values.end() || b == ref->second.end() || b->second == 0) continue;
      std::snprintf(line, sizeof line, " %.2f", a->second / b->second);
      out << line;
    }
    out << "\n";
  }
}

}  // namespace korvel::netstack::bench
