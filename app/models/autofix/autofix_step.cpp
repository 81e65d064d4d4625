#include "app/models/autofix/autofix_step.h"

#include "lib/json/members.h"

namespace korvel::app {

std::optional<AutofixStep> AutofixStep::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<AutofixStepKey> key = AutofixStepKey::parse(json::presentMember(value, "key"));
  if (!key) return std::nullopt;
  return AutofixStep{
      .key = *key,
      .state = AutofixStepState::parse(json::presentMember(value, "state")),
      .cities = AutofixProbe::listFrom(json::presentMember(value, "cities"), "city"),
      .sites = AutofixProbe::listFrom(json::presentMember(value, "sites"), "site"),
      .protocols = AutofixProbe::listFrom(json::presentMember(value, "protocols"), "protocol"),
  };
}

}  // namespace korvel::app
