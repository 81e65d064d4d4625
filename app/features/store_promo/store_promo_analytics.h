#pragma once

// StorePromoAnalytics: the store promo events of the store promo field and of the dialogs
// that hold it, each the user-action event "ui_action" {"action", "tier", "platform":
// "apple", "result" when an outcome is given}.
//
//   StorePromoAnalytics::send("store_promo_open", "gift");
//   StorePromoAnalytics::send("store_promo_result", "personal", "promo_tariff_ineligible");

#include <optional>
#include <string>

namespace korvel::app {

class StorePromoAnalytics {
 public:
  static constexpr const char* kOpen = "store_promo_open";
  static constexpr const char* kResult = "store_promo_result";

  static void send(const std::string& action, const std::string& tier,
                   const std::optional<std::string>& outcome = std::nullopt);
};

}  // namespace korvel::app
