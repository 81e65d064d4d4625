/*
 * Turns the upsell and presentation policy JSON into plain structs with normalised values. Small
 * helpers read each member on its own, trimming text, folding case and reducing a wrong type to an
 * empty result, so one bad member leaves the others intact. The two readers part ways on a value
 * that is not an object: FreeUpsell gives none, FreeUIPolicy gives builtIn(). The currency check
 * on prices runs when a sum is asked for, not while reading.
 */
#include "app/models/free_tier/free_upsell.h"

#include <cmath>
#include <utility>

#include "app/models/free_tier/free_domestic_policy.h"
#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// A text member trimmed; empty when absent or not a text.
std::string trimmedText(const json::Json& object, const char* name) {
  const json::Json* v = json::presentMember(object, name);
  return v != nullptr && v->is_string() ? std::string(text::trim(v->get_ref<const std::string&>())) : std::string();
}

// One of an enumeration's texts, trimmed and lower case.
std::string choiceOf(const json::Json& object, const char* name) { return text::asciiLower(trimmedText(object, name)); }

// Keeps "absent or not a bool" apart from false, so each caller picks its own default with
// value_or. The text "true" and the number 1 both give none.
std::optional<bool> boolOf(const json::Json& object, const char* name) {
  const json::Json* v = json::presentMember(object, name);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

}  // namespace

// Tests the stored texts without the currency check of _sum, so it can be true while a single sum
// is none.
bool FreeUpsell::hasSums() const {
  return !sharedMonth.empty() || !sharedYear.empty() || !sharedYearPerMonth.empty() || !personalMonth.empty();
}

std::optional<std::string> FreeUpsell::_sum(const std::string& price) const {
  if (price.empty()) return std::nullopt;
  // With "RUB", "$3.99" gives none and "399" passes; with "USD", "$3.99" passes. The exact
  // comparison works because fromJson stores the currency in upper case.
  if (currency == "RUB" && price.find('$') != std::string::npos) return std::nullopt;
  return price;
}

FreeUpsell FreeUpsell::withoutSums() const {
  // Starting from a full copy keeps the trial, exit, promo and suppression members; a price member
  // added later must also be cleared here.
  FreeUpsell copy = *this;
  copy.sharedMonth.clear();
  copy.sharedYear.clear();
  copy.sharedYearPerMonth.clear();
  copy.personalMonth.clear();
  copy.usdRubRate = 0;
  return copy;
}

double FreeUpsell::_rate(const json::Json& value) {
  if (!value.is_number()) return 0;
  const double rate = value.get<double>();
  return std::isfinite(rate) && rate > 0 ? rate : 0;
}

std::optional<FreeUpsell> FreeUpsell::fromJson(const json::Json& value) {
  // Only a value that is not an object gives none. An empty object gives an upsell with every
  // member at its default.
  if (!value.is_object()) return std::nullopt;
  FreeUpsell upsell;
  upsell.trialAvailable = boolOf(value, "trial_available").value_or(false);
  upsell.currency = text::asciiUpper(trimmedText(value, "currency"));
  upsell.sharedMonth = trimmedText(value, "shared_month");
  upsell.sharedYear = trimmedText(value, "shared_year");
  upsell.sharedYearPerMonth = trimmedText(value, "shared_year_per_month");
  upsell.personalMonth = trimmedText(value, "personal_month");
  // Upper-casing comes before the check, so " de " is stored as "DE", while "DEU" fails the check
  // and leaves the member empty.
  if (std::string country = text::asciiUpper(trimmedText(value, "exit_country"));
      FreeDomesticPolicy::isCountryCode(country)) {
    upsell.exitCountry = std::move(country);
  }
  if (auto city = json::integerMember(value, "exit_city_id"); city && *city >= 1) upsell.exitCityId = *city;
  upsell.exitCity = trimmedText(value, "exit_city");
  if (const json::Json* rate = json::presentMember(value, "usd_rub_rate")) upsell.usdRubRate = _rate(*rate);
  upsell.firstHourPromoCode = text::asciiUpper(trimmedText(value, "first_hour_promo_code"));
  if (auto discount = json::integerMember(value, "first_hour_discount_pct"); discount && *discount >= 1) {
    upsell.firstHourDiscountPct = *discount;
  }
  upsell.firstHourOfferUntil = trimmedText(value, "first_hour_offer_until");
  if (auto days = json::integerMember(value, "active_days"); days && *days >= 1) upsell.activeDays = *days;
  upsell.suppressUpsell = boolOf(value, "suppress_upsell").value_or(false);
  return upsell;
}

FreeUIPolicy FreeUIPolicy::builtIn() {
  FreeUIPolicy policy;
  // The one difference from the member defaults. An object without "upsell_card_position" gives
  // "top" instead, so builtIn() and reading an empty object are not interchangeable.
  policy.upsellCardPosition = "bottom";
  return policy;
}

FreeUIPolicy FreeUIPolicy::fromJson(const json::Json& value) {
  if (!value.is_object()) return builtIn();
  FreeUIPolicy policy;
  policy.showWithTrial = boolOf(value, "show_with_trial").value_or(false);
  // This and the next two choices assign only a listed value, so an unknown one leaves the
  // member's default in place.
  if (const std::string mode = choiceOf(value, "unconfigured_card_mode");
      mode == "below_cta" || mode == "top_card" || mode == "hidden") {
    policy.unconfiguredCardMode = mode;
  }
  if (const std::string position = choiceOf(value, "configured_card_position");
      position == "after_paid" || position == "before_paid") {
    policy.configuredCardPosition = position;
  }
  if (const std::string picker = choiceOf(value, "location_picker_free_position");
      picker == "bottom" || picker == "top" || picker == "hidden") {
    policy.locationPickerFreePosition = picker;
  }
  policy.upsellHomeStrip = boolOf(value, "upsell_home_strip").value_or(true);
  // The raw position decides the card: "off" always turns it off; an unknown position keeps
  // it on (and shows it at the top).
  std::string cardPosition = choiceOf(value, "upsell_card_position");
  if (cardPosition.empty() && json::presentMember(value, "upsell_card_position") == nullptr) cardPosition = "top";
  const bool off = cardPosition == "off";
  // Position "off" beats the flag: "off" with true gives false. "top" with false gives false too,
  // and "left" without a flag gives true, with the stored position staying "top".
  policy.upsellCardEnabled = boolOf(value, "upsell_card_enabled").value_or(!off) && !off;
  if (cardPosition == "top" || cardPosition == "bottom" || cardPosition == "off") policy.upsellCardPosition = cardPosition;
  if (auto speed = json::integerMember(value, "upsell_speed_mbps"); speed && *speed >= 1) policy.upsellSpeedMbps = *speed;
  policy.autoPromoEnabled = boolOf(value, "auto_year25_enabled").value_or(true);
  // Read without trimmedText, which would make an absent code and an empty one look alike: absent
  // keeps the built-in code, while "" replaces it.
  if (const json::Json* code = json::presentMember(value, "auto_promo_code"); code && code->is_string()) {
    policy.autoPromoCode = std::string(text::trim(code->get_ref<const std::string&>()));
  }
  policy.preConnectOfferEnabled = boolOf(value, "pre_connect_offer_enabled").value_or(false);
  if (choiceOf(value, "pre_offer_primary_tier") == "shared") policy.preOfferPrimaryTier = "shared";
  if (auto term = json::integerMember(value, "upsell_default_term_months");
      term && (*term == 1 || *term == 3 || *term == 6 || *term == 12)) {
    // The cast to int cannot lose digits, since only 1, 3, 6 and 12 get here; a term of 2 leaves
    // the member empty.
    policy.upsellDefaultTermMonths = static_cast<int>(*term);
  }
  // Upper-casing first makes "none" and " None " count as "NONE", which leaves the code unset.
  if (std::string promo = text::asciiUpper(trimmedText(value, "upsell_promo_code")); !promo.empty() && promo != "NONE") {
    policy.upsellPromoCode = std::move(promo);
  }
  policy.collapsedUpsellEnabled = boolOf(value, "collapsed_upsell_enabled").value_or(false);
  policy.experimentArm = trimmedText(value, "experiment_arm");
  return policy;
}

}  // namespace korvel::app
