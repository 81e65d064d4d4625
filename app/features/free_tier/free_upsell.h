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
  bool suppressUpsell = false;
  // The price texts; empty when missing.
  std::string sharedMonth;
  std::string sharedYear;
  std::string sharedYearPerMonth;
  std::string personalMonth;
  double exchangeRate = 0;
  // Two capital letters, or empty.
  std::string exitCountry;
  // Trimmed; empty when missing.
  std::string exitCity;
  // Trimmed and upper case; empty when missing.
  std::string firstHourPromoCode;
  // 0 when missing or below 1.
  std::int64_t firstHourDiscountPct = 0;
  // "first_hour_offer_until" as sent; empty when missing.
  std::string firstHourOfferUntil;
  // "active_days" when 1 or more.
  std::optional<std::int64_t> activeDays;

  bool hasSums() const;
  // The price texts as they may be shown: none when empty, or when the currency is "RUB"
  // and the text holds a "$" (a dollar price the backend sent to a ruble account).
  std::optional<std::string> sharedMonthSum() const { return _sum(sharedMonth); }
  std::optional<std::string> sharedYearSum() const { return _sum(sharedYear); }
  std::optional<std::string> personalMonthSum() const { return _sum(personalMonth); }
  // A copy with the price texts emptied and the exchange rate 0.
  FreeUpsell withoutSums() const;

  static std::optional<FreeUpsell> fromJson(const json::Json& value);
  bool operator==(const FreeUpsell&) const = default;

 private:
  std::optional<std::string> _sum(const std::string& price) const;
};

struct FreeUIPolicy {
  static constexpr std::int64_t kDefaultUpsellSpeedMbps = 400;

  bool upsellCardEnabled = true;
  std::int64_t upsellSpeedMbps = kDefaultUpsellSpeedMbps;
  // "after_paid" or "before_paid".
  std::string configuredCardPosition = "after_paid";
  // "shared" or "personal".
  std::string preOfferPrimaryTier = "personal";
  bool upsellHomeStrip = true;
  bool collapsedUpsellEnabled = false;
  bool showWithTrial = false;
  // "bottom", "top" or "hidden".
  std::string locationPickerFreePosition = "hidden";
  std::optional<int> upsellDefaultTermMonths;
  std::string upsellPromoCode;
  // The automatic promo code of the purchase screens ("auto_promo_code", trimmed) and whether it
  // is on ("auto_year25_enabled", on unless exactly false).
  static constexpr const char* kBuiltInAutoPromoCode = "YEAR25";
  bool autoPromoEnabled = true;
  std::string autoPromoCode = kBuiltInAutoPromoCode;

  static FreeUIPolicy fromJson(const json::Json& value);
  bool operator==(const FreeUIPolicy&) const = default;
};

}  // namespace korvel::app
