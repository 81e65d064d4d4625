/*
 * Needs both members to be present and to match; a missing one means false.
 */
#include "app/services/quality/connection_check/split_others_direct.h"

#include "lib/json/members.h"
#include "lib/json/value_text.h"

namespace korvel::app {

bool splitSendsOthersDirect(const json::Json& config, const std::string& serviceId) {
  // Without the first test an empty id would match an empty "entry_service_id".
  if (serviceId.empty() || !config.is_object()) return false;
  const json::Json* entry = json::presentMember(config, "entry_service_id");
  if (entry == nullptr || json::valueText(*entry) != serviceId) return false;
  const json::Json* others = json::presentMember(config, "others");
  return others != nullptr && json::valueText(*others) == "direct";
}

}  // namespace korvel::app
