#pragma once

// AutofixStep: one step of the backend's check, with the probes it ran. A step whose key the
// app does not know is no step.
//
//   std::optional<AutofixStep> s = AutofixStep::fromJson(R"({"key":"node","state":"fail"})"_json);
//   s->key == AutofixStepKey::node && s->state == AutofixStepState::fail

#include <optional>
#include <vector>

#include "app/models/autofix/autofix_probe.h"
#include "app/models/autofix/autofix_step_key.h"
#include "app/models/autofix/autofix_step_state.h"
#include "lib/json/json.h"

namespace korvel::app {

struct AutofixStep {
  AutofixStepKey key;
  AutofixStepState state;
  std::vector<AutofixProbe> cities;     // "cities", named by "city"
  std::vector<AutofixProbe> sites;      // "sites", named by "site"
  std::vector<AutofixProbe> protocols;  // "protocols", named by "protocol"

  // None unless the value is an object whose "key" is a known step key; an unknown "state"
  // reads as pending.
  static std::optional<AutofixStep> fromJson(const json::Json& value);

  friend bool operator==(const AutofixStep&, const AutofixStep&) = default;
};

}  // namespace korvel::app
