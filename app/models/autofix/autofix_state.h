#pragma once

// AutofixState: the backend's view of one check of a service: its status, the steps so far,
// the main solution and the alternatives. Reading puts route-preserving split solutions
// first when the backend's best answer would move the service away from the user's server.
//
//   std::optional<AutofixState> state = AutofixState::fromJson(data);
//   if (state && state->status == AutofixStatus::ready) show(*state->solution, state->alternatives);
//   if (std::optional<AutofixStep> node = state->step(AutofixStepKey::node)) ...

#include <optional>
#include <string>
#include <vector>

#include "app/models/autofix/autofix_kind.h"
#include "app/models/autofix/autofix_solution.h"
#include "app/models/autofix/autofix_step.h"
#include "app/models/autofix/autofix_step_key.h"
#include "lib/json/json.h"

namespace korvel::app {

struct AutofixState {
  std::string fixId;
  std::string serviceId;
  AutofixStatus status = AutofixStatus::unknown;
  // Steps with a known key, in the backend's order.
  std::vector<AutofixStep> steps;
  std::optional<AutofixSolution> solution;
  // Solutions of kind none are dropped; each keeps the position of its array element.
  std::vector<AutofixSolution> alternatives;
  bool escalated = false;
  // "reason" is "node_settling" / "all_ok".
  bool nodeSettling = false;
  bool allOk = false;
  std::optional<std::string> error;

  // None unless the value is an object with a non-empty "fix_id". The state read is passed
  // once through prioritizeRoutePreservingSolutions().
  static std::optional<AutofixState> fromJson(const json::Json& value);

  // The first step with the key, or none.
  std::optional<AutofixStep> step(AutofixStepKey key) const;

  // A new state whose first solution is a split (existing routes before trials before
  // purchases) when the backend's first answer would change the address or location, or
  // there was no main solution. `synthesizedSplit`, when given, joins the candidates if the
  // backend offered no split itself, and lifts the hold a filtered-Draxo answer puts on
  // reordering. A state with no usable solution is returned as it is; otherwise status
  // noSolution becomes ready. Positions are kept.
  AutofixState prioritizeRoutePreservingSolutions(std::optional<AutofixSolution> synthesizedSplit = std::nullopt) const;

  friend bool operator==(const AutofixState&, const AutofixState&) = default;
};

}  // namespace korvel::app
