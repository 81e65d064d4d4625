#pragma once

// buildOrderHandoffUrl: the order page of the product's web site carrying the user's current
// choice, for a purchase finished on the site: the current site base, the site's language
// prefix ("/cn" for Chinese, none for English, "/<code>" for the app's other languages) and
// "/account-page/order", with the query parameters that pass, in this order:
//   promo       the code trimmed and upper-cased, when it is 3 to 64 of A-Z 0-9 _ - starting
//               with a letter or digit;
//   term_months 1, 3, 6 or 12;
//   vpn_tier    "personal", "shared" or "free" (trimmed, lower-cased);
//   group_id    when not blank, and only then city_id when not blank (both trimmed).
// No parameter: no query at all.
//
//   std::string url = buildOrderHandoffUrl("de", "Shared", {.groupId = "de", .termMonths = 12});
//   // "https://<site>/de/account-page/order?term_months=12&vpn_tier=shared&group_id=de"

#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

struct OrderHandoffChoice {
  std::optional<std::string> groupId;
  std::optional<std::string> cityId;
  std::optional<std::string> promoCode;
  std::optional<int> termMonths;
};

std::string buildOrderHandoffUrl(std::string_view languageCode, std::string_view vpnTier, OrderHandoffChoice choice = {});

}  // namespace korvel::app
