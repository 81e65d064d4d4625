#include "app/models/autofix/autofix_state.h"

#include <algorithm>
#include <utility>

#include "app/models/autofix/autofix_json.h"
#include "lib/json/members.h"

namespace korvel::app {
namespace {

bool movesTheService(AutofixKind kind) {
  return kind == AutofixKind::changeIp || kind == AutofixKind::changeLocation || kind == AutofixKind::redeploy;
}

bool anySplit(const std::vector<AutofixSolution>& solutions) {
  return std::any_of(solutions.begin(), solutions.end(), [](const AutofixSolution& s) { return s.isSplit(); });
}

}  // namespace

std::optional<AutofixState> AutofixState::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto text = [&value](const char* key) { return AutofixJson::_str(json::presentMember(value, key)); };
  AutofixState state{.fixId = text("fix_id")};
  if (state.fixId.empty()) return std::nullopt;
  state.serviceId = text("service_id");
  state.status = AutofixStatus::parse(json::presentMember(value, "status"));
  for (const json::Json& object : AutofixJson::_maps(json::presentMember(value, "steps"))) {
    if (std::optional<AutofixStep> step = AutofixStep::fromJson(object)) state.steps.push_back(std::move(*step));
  }
  if (const json::Json* main = json::presentMember(value, "solution")) state.solution = AutofixSolution::fromJson(*main, 0);
  // Positions count every object of the array, those dropped for kind none included: the
  // position is the choice the backend expects back.
  int position = 0;
  for (const json::Json& object : AutofixJson::_maps(json::presentMember(value, "alternatives"))) {
    ++position;
    std::optional<AutofixSolution> alternative = AutofixSolution::fromJson(object, position);
    if (alternative && alternative->kind != AutofixKind::none) state.alternatives.push_back(std::move(*alternative));
  }
  state.escalated = json::booleanMember(value, "escalated").value_or(false);
  const std::string reason = text("reason");
  state.nodeSettling = reason == "node_settling";
  state.allOk = reason == "all_ok";
  if (std::string error = text("error"); !error.empty()) state.error = std::move(error);
  return state.prioritizeRoutePreservingSolutions();
}

std::optional<AutofixStep> AutofixState::step(AutofixStepKey key) const {
  for (const AutofixStep& s : steps) {
    if (s.key == key) return s;
  }
  return std::nullopt;
}

AutofixState AutofixState::prioritizeRoutePreservingSolutions(std::optional<AutofixSolution> synthesizedSplit) const {
  const bool hadMain = solution && solution->kind != AutofixKind::none;
  std::vector<AutofixSolution> candidates;
  if (hadMain) candidates.push_back(*solution);
  for (const AutofixSolution& alternative : alternatives) {
    if (alternative.kind != AutofixKind::none) candidates.push_back(alternative);
  }
  if (synthesizedSplit && !anySplit(candidates)) candidates.push_back(*synthesizedSplit);
  if (candidates.empty()) return *this;

  const AutofixSolution& first = candidates.front();
  // The backend's filtered-Draxo answer with a recommended split among its alternatives is
  // already the order it wants; a solution the app made lifts that hold.
  const bool heldByBackend = !synthesizedSplit && first.reason == AutofixReason::draxoFiltered &&
                             std::any_of(alternatives.begin(), alternatives.end(),
                                         [](const AutofixSolution& s) { return s.recommended && s.isSplit(); });
  if (!heldByBackend && (movesTheService(first.kind) || !hadMain) && anySplit(candidates)) {
    std::vector<AutofixSolution> splits;
    std::vector<AutofixSolution> others;
    for (AutofixSolution& candidate : candidates) (candidate.isSplit() ? splits : others).push_back(std::move(candidate));
    std::stable_sort(splits.begin(), splits.end(), [](const AutofixSolution& a, const AutofixSolution& b) {
      return AutofixSolution::splitRank(a.kind) < AutofixSolution::splitRank(b.kind);
    });
    candidates = std::move(splits);
    candidates.insert(candidates.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
  }

  AutofixState ranked = *this;
  if (ranked.status == AutofixStatus::noSolution) ranked.status = AutofixStatus::ready;
  ranked.solution = std::move(candidates.front());
  ranked.alternatives.assign(std::make_move_iterator(candidates.begin() + 1), std::make_move_iterator(candidates.end()));
  return ranked;
}

}  // namespace korvel::app
