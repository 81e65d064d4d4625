#include "app/models/autofix/autofix_apply_result.h"

#include "lib/json/members.h"

namespace korvel::app {

std::optional<AutofixApplyResult> AutofixApplyResult::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  // The reply's "status" and "kind" describe the applied fix for the backend's own records;
  // the app acts only on what comes next.
  return AutofixApplyResult{.next = AutofixNext::parse(json::presentMember(value, "next"))};
}

}  // namespace korvel::app
