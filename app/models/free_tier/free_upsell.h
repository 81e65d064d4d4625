#pragma once

// FreeUpsell and FreeUIPolicy: what the free tier's capabilities say about offering the paid
// plans ("upsell") and about how the free tier's cards and strips show ("ui_policy").
//
//   std::optional<FreeUpsell> upsell = FreeUpsell::fromJson(caps["upsell"]);
//   if (upsell && upsell->hasSums()) show(upsell->sharedMonth);
//   if (std::optional<std::string> price = upsell->personalMonthSum()) show(*price);
//   FreeUIPolicy policy = FreeUIPolicy::fromJson(caps["ui_policy"]);
//
// Reading never fails: a member of the wrong type counts as absent.

#include <cstdint>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

struct FreeUpsell {
  // "trial_available" exactly true: a trial of the personal plan may be offered.
  bool trialAvailable = false;
  // "currency" trimmed and upper case; empty when missing.
  std::string currency;
  // The price texts (trimmed; empty when missing), as the backend formats them.
  std::string sharedMonth;
  std::string sharedYear;
  std::string sharedYearPerMonth;
  std::string personalMonth;
  // "exit_country" trimmed and upper case when two letters, else empty.
  std::string exitCountry;
  // "exit_city_id" when 1 or more, else 0.
  std::int64_t exitCityId = 0;
  // "exit_city" trimmed; empty when missing.
  std::string exitCity;
  // "usd_rub_rate" when a finite number above 0, else 0.
  double usdRubRate = 0;
  // "first_hour_promo_code" trimmed and upper case; empty when missing.
  std::string firstHourPromoCode;
  // "first_hour_discount_pct" when 1 or more, else 0.
  std::int64_t firstHourDiscountPct = 0;
  // "first_hour_offer_until" trimmed (an ISO 8601 date and time); empty when missing.
  std::string firstHourOfferUntil;
  // "active_days" when 1 or more, else 0.
  std::int64_t activeDays = 0;
  // "suppress_upsell" exactly true: show no upsell at all.
  bool suppressUpsell = false;

  bool hasSums() const;
  // The price texts as they may be shown: none when empty, or when the currency is "RUB"
  // and the text holds a "$" (a dollar price the backend sent to a ruble account).
  std::optional<std::string> sharedMonthSum() const { return _sum(sharedMonth); }
  std::optional<std::string> sharedYearSum() const { return _sum(sharedYear); }
  std::optional<std::string> personalMonthSum() const { return _sum(personalMonth); }
  // A copy with the price texts emptied and the rate 0.
  FreeUpsell withoutSums() const;

  static std::optional<FreeUpsell> fromJson(const json::Json& value);
  // The rate rule: a finite number above 0, else 0.
  static double _rate(const json::Json& value);
  bool operator==(const FreeUpsell&) const = default;

 private:
  std::optional<std::string> _sum(const std::string& price) const;
};

struct FreeUIPolicy {
  static constexpr std::int64_t kDefaultUpsellSpeedMbps = 400;
  // The automatic promo code of the purchase screens when the policy names none.
  static constexpr const char* kBuiltInAutoPromoCode = "YEAR25";

  // "show_with_trial": true only for true.
  bool showWithTrial = false;
  // "below_cta", "top_card" or "hidden".
  std::string unconfiguredCardMode = "below_cta";
  // "after_paid" or "before_paid".
  std::string configuredCardPosition = "after_paid";
  // "bottom", "top" or "hidden".
  std::string locationPickerFreePosition = "hidden";
  // "upsell_home_strip": on unless a bool says otherwise.
  bool upsellHomeStrip = true;
  // Off whenever the card position is "off".
  bool upsellCardEnabled = true;
  // "top", "bottom" or "off".
  std::string upsellCardPosition = "top";
  std::int64_t upsellSpeedMbps = kDefaultUpsellSpeedMbps;
  // "auto_year25_enabled" (on unless a bool says otherwise) and "auto_promo_code" (trimmed; an
  // empty text stays empty).
  bool autoPromoEnabled = true;
  std::string autoPromoCode = kBuiltInAutoPromoCode;
  // "pre_connect_offer_enabled": true only for true.
  bool preConnectOfferEnabled = false;
  // "shared" or "personal".
  std::string preOfferPrimaryTier = "personal";
  // 1, 3, 6 or 12.
  std::optional<int> upsellDefaultTermMonths;
  // Trimmed and upper case; none for "" and "NONE".
  std::optional<std::string> upsellPromoCode;
  // "collapsed_upsell_enabled": true only for true.
  bool collapsedUpsellEnabled = false;
  // "experiment_arm" trimmed.
  std::string experimentArm;

  // The policy of a capabilities reply without a "ui_policy" object: the defaults, with the
  // upsell card at the bottom.
  static FreeUIPolicy builtIn();
  // Each member by its own rule; a value that is not allowed takes its default (the card at
  // the top). A value that is not an object gives builtIn().
  static FreeUIPolicy fromJson(const json::Json& value);
  bool operator==(const FreeUIPolicy&) const = default;
};

}  // namespace korvel::app
