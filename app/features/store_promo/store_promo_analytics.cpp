/*
 * Packs an action and a tier into one "ui_action" event; "result" is added only when an outcome is
 * given, so its absence means that none was passed.
 */
#include "app/features/store_promo/store_promo_analytics.h"

#include "app/services/quality/interactions/app_action_events.h"
#include "lib/json/json.h"

namespace korvel::app {

void StorePromoAnalytics::send(const std::string& action, const std::string& tier,
                               const std::optional<std::string>& outcome) {
  json::Json properties{{"action", action}, {"tier", tier}, {"platform", "apple"}};
  if (outcome) properties["result"] = *outcome;
  AppActionEvents::send("ui_action", properties);
}

}  // namespace korvel::app
