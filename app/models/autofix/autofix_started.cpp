#include "app/models/autofix/autofix_started.h"

#include "app/models/autofix/autofix_json.h"
#include "lib/json/members.h"

namespace korvel::app {

std::optional<AutofixStarted> AutofixStarted::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  AutofixStarted started{.fixId = AutofixJson::_str(json::presentMember(value, "fix_id")),
                         .status = AutofixStatus::parse(json::presentMember(value, "status"))};
  if (started.fixId.empty()) return std::nullopt;
  return started;
}

}  // namespace korvel::app
