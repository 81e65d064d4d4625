#include "app/models/autofix/autofix_solution.h"

#include "app/models/autofix/autofix_json.h"
#include "lib/json/members.h"

namespace korvel::app {
namespace {

template <class Record>
std::optional<Record> recordAt(const json::Json& object, const char* key) {
  const json::Json* value = json::presentMember(object, key);
  return value == nullptr ? std::nullopt : Record::fromJson(*value);
}

bool literalTrue(const json::Json& object, const char* key) {
  return json::booleanMember(object, key).value_or(false);
}

}  // namespace

std::optional<AutofixSolution> AutofixSolution::fromJson(const json::Json& value, int position) {
  if (!value.is_object()) return std::nullopt;
  AutofixSolution solution;
  solution.kind = AutofixKind::parse(json::presentMember(value, "kind"));
  // The device kind names its app-location guidance by its action, whatever the reason says.
  const bool appLocation = json::isText(json::presentMember(value, "kind"), "device") &&
                           json::isText(json::presentMember(value, "device_action"), "app_location");
  solution.reason = appLocation ? AutofixReason(AutofixReason::deviceAppLocation)
                                : AutofixReason::parse(json::presentMember(value, "reason"));
  if (const json::Json* tested = json::presentMember(value, "tested"); tested != nullptr && tested->is_array()) {
    for (const json::Json& element : *tested) {
      std::string name = AutofixJson::_str(&element);
      if (!name.empty()) solution.tested.push_back(std::move(name));
    }
  }
  solution.samePrice = json::booleanMember(value, "same_price").value_or(true);
  solution.protocol = AutofixJson::_str(json::presentMember(value, "protocol"));
  solution.target = recordAt<AutofixPlace>(value, "target");
  solution.entry = recordAt<AutofixPlace>(value, "entry");
  solution.exit = recordAt<AutofixPlace>(value, "exit");
  solution.purchase = recordAt<AutofixPurchase>(value, "purchase");
  solution.disruptive = literalTrue(value, "disruptive");
  solution.recommended = literalTrue(value, "recommended");
  solution.position = position;
  return solution;
}

bool AutofixSolution::isSplitKind(AutofixKind kind) { return splitRank(kind) < 3; }

int AutofixSolution::splitRank(AutofixKind kind) {
  switch (kind) {
    case AutofixKind::splitExisting:
      return 0;
    case AutofixKind::splitTrial:
      return 1;
    case AutofixKind::splitBuy:
      return 2;
    default:
      return 3;
  }
}

}  // namespace korvel::app
