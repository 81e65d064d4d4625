/*
 * Works out what each term costs per month and the whole percent it saves, then picks the best
 * term. bestSavingTerm passes every entry through planSaving, so a term rejected there can't win.
 * Nothing is kept between calls.
 */
#include "app/widgets/checkout/referral/plan_saving.h"

#include <cmath>

namespace korvel::app {

namespace {

constexpr double kSamePrice = 0.0001;

bool usable(const std::optional<double>& value) { return value && std::isfinite(*value) && *value > 0; }

}  // namespace

std::optional<PlanSaving> planSaving(std::optional<double> monthlyBase, int months, std::optional<double> total) {
  if (months <= 1 || !usable(monthlyBase) || !usable(total)) return std::nullopt;
  const double full = *monthlyBase * months;
  if (*total >= full) return std::nullopt;
  // 96 against 120 gives 1 - 0.8, which a double holds just under 0.2, so the floor yields 19.
  const double percent = std::floor((1.0 - *total / full) * 100.0);
  if (percent <= 0) return std::nullopt;
  return PlanSaving{.perMonth = *total / months, .percent = static_cast<int>(percent)};
}

std::optional<std::size_t> bestSavingTerm(const std::vector<PlanValueEntry>& entries) {
  std::optional<std::size_t> best;
  std::optional<PlanSaving> bestSaving;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::optional<PlanSaving> saving = planSaving(entries[i].monthlyBase, entries[i].months, entries[i].total);
    if (!saving) continue;
    if (!best) {
      best = i;
      bestSaving = saving;
      continue;
    }
    const double difference = saving->perMonth - bestSaving->perMonth;
    const bool cheaper = difference < -kSamePrice;
    const bool same = std::fabs(difference) <= kSamePrice;
    // With equal price and equal months the earlier entry stays.
    if (cheaper || (same && entries[i].months > entries[*best].months)) {
      best = i;
      bestSaving = saving;
    }
  }
  return best;
}

}  // namespace korvel::app
