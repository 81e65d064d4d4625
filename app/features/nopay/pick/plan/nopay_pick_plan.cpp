#include "app/features/nopay/pick/plan/nopay_pick_plan.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace korvel::app {

std::vector<std::shared_ptr<const Candidate>> NopayPickPlan::order(
    const std::vector<std::shared_ptr<const Candidate>>& candidates) const {
  std::vector<std::pair<std::size_t, std::shared_ptr<const Candidate>>> keyed;
  keyed.reserve(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const auto listed = std::find(cidOrder.begin(), cidOrder.end(), candidates[i]->cid);
    const std::size_t key = listed != cidOrder.end() ? static_cast<std::size_t>(listed - cidOrder.begin())
                                                     : cidOrder.size() + i;
    keyed.emplace_back(key, candidates[i]);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<const Candidate>> out;
  out.reserve(keyed.size());
  for (auto& [key, candidate] : keyed) out.push_back(std::move(candidate));
  return out;
}

}  // namespace korvel::app
