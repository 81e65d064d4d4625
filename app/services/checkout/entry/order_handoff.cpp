/*
 * Collects the choices that pass their checks into an ordered list of name and value pairs and
 * lets text::withQuery append them to the page. The order of the emplace_back calls is the order
 * of the parameters in the link. A choice that fails its check is dropped without a word, and the
 * others still go out.
 */
#include "app/services/checkout/entry/order_handoff.h"

#include <utility>
#include <vector>

#include "app/localization/website_locale_prefix.h"
#include "app/services/checkout/promo/pending_promo.h"
#include "app/services/site/site_endpoint.h"
#include "lib/text/ascii_case.h"
#include "lib/text/percent_encoding.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// An absent text and a blank one both give "", so callers need just one empty check.
std::string trimmed(const std::optional<std::string>& text) { return text ? std::string(text::trim(*text)) : std::string(); }

}  // namespace

std::string buildOrderHandoffUrl(std::string_view languageCode, std::string_view vpnTier, OrderHandoffChoice choice) {
  std::vector<std::pair<std::string, std::string>> fields;
  if (std::optional<std::string> promo = PromoLinks::normalize(choice.promoCode)) fields.emplace_back("promo", *promo);
  if (const std::optional<int> term = choice.termMonths; term && (*term == 1 || *term == 3 || *term == 6 || *term == 12)) {
    fields.emplace_back("term_months", std::to_string(*term));
  }
  const std::string tier = text::asciiLower(text::trim(vpnTier));
  if (tier == "personal" || tier == "shared" || tier == "free") fields.emplace_back("vpn_tier", tier);
  // A city is looked at only inside a group, so {.cityId = "ber"} alone adds nothing.
  if (const std::string group = trimmed(choice.groupId); !group.empty()) {
    fields.emplace_back("group_id", group);
    if (const std::string city = trimmed(choice.cityId); !city.empty()) fields.emplace_back("city_id", city);
  }
  const std::string page = SiteEndpoint::url(websiteLocalePrefix(languageCode) + "/account-page/order");
  return fields.empty() ? page : text::withQuery(page, fields);
}

}  // namespace korvel::app
