/*
 * Turns the backend's upsell and card settings into plain structs. Both readers start from the
 * struct defaults and overwrite a field only with a value they accept, so an unknown word or an
 * out-of-range number leaves a usable setting. Price texts are stored as sent, and the currency
 * check runs only when a sum is asked for.
 */
#include "app/features/free_tier/free_upsell.h"

#include "app/features/free_tier/free_domestic_policy.h"
#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::string textOf(const json::Json& object, const char* name) {
  const json::Json* v = json::presentMember(object, name);
  return v != nullptr && v->is_string() ? v->get<std::string>() : std::string();
}

// Keeps a missing or non-boolean member apart from false, so each caller picks its own default
// through value_or.
std::optional<bool> boolOf(const json::Json& object, const char* name) {
  const json::Json* v = json::presentMember(object, name);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

}  // namespace

// Looks at the raw texts, not at what may be shown: with currency RUB and "$5" as the only price
// this is true, yet the matching sum is none.
bool FreeUpsell::hasSums() const {
  return !sharedMonth.empty() || !sharedYear.empty() || !sharedYearPerMonth.empty() || !personalMonth.empty();
}

std::optional<std::string> FreeUpsell::_sum(const std::string& price) const {
  if (price.empty()) return std::nullopt;
  // The exact comparison relies on fromJson having trimmed and upper-cased the currency, so "rub "
  // arrives here as "RUB".
  if (currency == "RUB" && price.find('$') != std::string::npos) return std::nullopt;
  return price;
}

FreeUpsell FreeUpsell::withoutSums() const {
  FreeUpsell copy = *this;
  copy.sharedMonth.clear();
  copy.sharedYear.clear();
  copy.sharedYearPerMonth.clear();
  copy.personalMonth.clear();
  copy.exchangeRate = 0;
  return copy;
}

std::optional<FreeUpsell> FreeUpsell::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  FreeUpsell upsell;
  upsell.trialAvailable = boolOf(value, "trial_available").value_or(false);
  upsell.currency = text::asciiUpper(text::trim(textOf(value, "currency")));
  upsell.suppressUpsell = boolOf(value, "suppress_upsell").value_or(false);
  upsell.sharedMonth = textOf(value, "shared_month");
  upsell.sharedYear = textOf(value, "shared_year");
  upsell.sharedYearPerMonth = textOf(value, "shared_year_per_month");
  upsell.personalMonth = textOf(value, "personal_month");
  if (const json::Json* rate = json::presentMember(value, "exchange_rate"); rate != nullptr && rate->is_number()) {
    upsell.exchangeRate = rate->get<double>();
  }
  const std::string country = textOf(value, "exit_country");
  // The code is tested as sent, without the trimming and upper-casing the currency gets.
  if (FreeDomesticPolicy::isCountryCode(country)) upsell.exitCountry = country;
  upsell.exitCity = std::string(text::trim(textOf(value, "exit_city")));
  upsell.firstHourPromoCode = text::asciiUpper(text::trim(textOf(value, "first_hour_promo_code")));
  // Missing, zero and negative discounts all end as 0, so 0 is the one value that means no
  // discount.
  const std::int64_t discount = json::integerMember(value, "first_hour_discount_pct").value_or(0);
  upsell.firstHourDiscountPct = discount < 1 ? 0 : discount;
  upsell.firstHourOfferUntil = std::string(text::trim(textOf(value, "first_hour_offer_until")));
  if (auto days = json::integerMember(value, "active_days"); days && *days >= 1) upsell.activeDays = days;
  return upsell;
}

// A value that is not an object gives the full defaults, where FreeUpsell::fromJson gives none.
FreeUIPolicy FreeUIPolicy::fromJson(const json::Json& value) {
  FreeUIPolicy policy;
  if (!value.is_object()) return policy;
  const std::string cardPosition = textOf(value, "upsell_card_position");
  // An explicit boolean wins over the position: true together with "off" keeps the card on.
  // Without the boolean, only "off" hides it.
  policy.upsellCardEnabled = boolOf(value, "upsell_card_enabled").value_or(cardPosition != "off");
  const std::int64_t speed = json::integerMember(value, "upsell_speed_mbps").value_or(kDefaultUpsellSpeedMbps);
  // 0 and negative speeds are replaced by the default of 400 and not clamped to 1.
  policy.upsellSpeedMbps = speed < 1 ? kDefaultUpsellSpeedMbps : speed;
  if (const std::string position = textOf(value, "configured_card_position");
      position == "after_paid" || position == "before_paid") {
    policy.configuredCardPosition = position;
  }
  if (const std::string tier = textOf(value, "pre_offer_primary_tier"); tier == "shared" || tier == "personal") {
    policy.preOfferPrimaryTier = tier;
  }
  policy.upsellHomeStrip = boolOf(value, "upsell_home_strip").value_or(true);
  policy.collapsedUpsellEnabled = boolOf(value, "collapsed_upsell_enabled").value_or(false);
  policy.showWithTrial = boolOf(value, "show_with_trial").value_or(false);
  if (const std::string picker = textOf(value, "location_picker_free_position");
      picker == "bottom" || picker == "top" || picker == "hidden") {
    policy.locationPickerFreePosition = picker;
  }
  // Only these four terms are accepted, so 24 leaves the term unset, and the cast to int cannot
  // lose digits.
  if (auto term = json::integerMember(value, "upsell_default_term_months");
      term && (*term == 1 || *term == 3 || *term == 6 || *term == 12)) {
    policy.upsellDefaultTermMonths = static_cast<int>(*term);
  }
  policy.upsellPromoCode = std::string(text::trim(textOf(value, "upsell_promo_code")));
  policy.autoPromoEnabled = boolOf(value, "auto_year25_enabled").value_or(true);
  // Any text replaces the built-in code, so a blank one leaves the code empty; a missing or
  // non-text member keeps the built-in one.
  if (const json::Json* code = json::presentMember(value, "auto_promo_code"); code && code->is_string()) {
    policy.autoPromoCode = std::string(text::trim(code->get<std::string>()));
  }
  return policy;
}

}  // namespace korvel::app
