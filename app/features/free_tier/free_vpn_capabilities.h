#pragma once

// What the free tier offers the signed-in account (the "data" of the capabilities reply), as
// far as the screens outside the free tier read it: whether it is available and ready, its
// limits, why it is blocked and the backend's texts for reasons.
//
//   FreeVpnCapabilities caps = FreeVpnCapabilities::fromJson(data);
//   if (!caps.ready() && caps.blockedReason == "free_period_expired") ...
//   if (caps.limits) show(caps.limits->rateMbps, caps.limits->maxClients);
//   std::optional<FreeDomesticPolicy> home = caps.policyFor("DE");
//
// Reading never fails: a member of the wrong type counts as absent.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/features/free_tier/free_domestic_policy.h"
#include "app/features/free_tier/free_upsell.h"
#include "lib/json/json.h"

namespace korvel::app {

struct FreeVpnLimits {
  static constexpr std::int64_t kDefaultPeriodDays = 30;
  // The speed cap the screens show while the limits are not known.
  static constexpr std::int64_t kFallbackRateMbps = 10;

  // "max_clients", required, above 0.
  std::int64_t maxClients = 0;
  // "rate_mbps", required, above 0: the free speed cap in Mbit/s.
  std::int64_t rateMbps = 0;
  // "devices", above 0; 1 when absent or null.
  std::int64_t devices = 1;
  // "period_days"; 30 when absent or not a positive integer.
  std::int64_t periodDays = kDefaultPeriodDays;
  // "free_days_left": any integer, or none.
  std::optional<std::int64_t> freeDaysLeft;
  // "free_unlocked_by_paid": true only for true.
  bool freeUnlockedByPaid = false;
  // "free_expires_at", "free_started_at" and "first_hour_offer_until" as sent (trimmed), or none.
  std::optional<std::string> freeExpiresAt;
  std::optional<std::string> freeStartedAt;
  std::optional<std::string> firstHourOfferUntil;
  // "first_hour_promo_code" trimmed and upper case, none when blank.
  std::optional<std::string> firstHourPromoCode;
  // "first_hour_discount_pct", none below 1.
  std::optional<std::int64_t> firstHourDiscountPct;
  // "free_active_days", or none.
  std::optional<std::int64_t> freeActiveDays;

  // None when a required member is missing or out of range.
  static std::optional<FreeVpnLimits> fromJson(const json::Json& value);
  bool operator==(const FreeVpnLimits&) const = default;
};

struct FreeVpnCapabilities {
  // "available" exactly true, with limits, and "allowed_protocols" absent or exactly the
  // Draxo protocol.
  bool available = false;
  std::optional<FreeVpnLimits> limits;
  // "blocked_reason" in text form; "" when none.
  std::string blockedReason;
  // Valid home-country policies in "domestic_profiles", and whether a
  // "default_domestic_profile" is offered.
  int domesticProfiles = 0;
  bool hasDefaultDomesticProfile = false;
  // "messages": reason code to (language code to text).
  std::map<std::string, std::map<std::string, std::string>> messages;
  // "recommended_entry_city_id" when an integer above 0.
  std::optional<std::int64_t> recommendedEntryCityId;
  // "recommended_exit_city_id" and "recommended_single_city_id" likewise; the exit a route with
  // an entry starts on, and the single city one without starts on.
  std::optional<std::int64_t> recommendedExitCityId;
  std::optional<std::int64_t> recommendedSingleCityId;
  // "recommended_country_code" when two upper-case letters.
  std::optional<std::string> recommendedCountryCode;
  // The home-country policies of "domestic_profiles" that read as policies (each profile's
  // "rules_version", "country_code" and "domains"), and the default profile's version and
  // domains (its country code left empty).
  std::vector<FreeDomesticPolicy> domesticPolicies;
  std::optional<FreeDomesticPolicy> defaultPolicy;
  // "upsell" when it is an object; "ui_policy" (its defaults when absent), and whether it was sent.
  std::optional<FreeUpsell> upsell;
  FreeUIPolicy uiPolicy;
  bool hasUiPolicy = false;
  // "has_free_config" exactly true: the account already holds a free configuration.
  bool hasFreeConfig = false;

  // The upsell says "suppress_upsell".
  bool isUpsellSuppressed() const { return upsell && upsell->suppressUpsell; }

  // Available, with limits and a domestic or default policy.
  bool ready() const { return available && limits.has_value() && (domesticProfiles > 0 || hasDefaultDomesticProfile); }

  // The policy for a two-letter upper-case country code: its own, else the default policy
  // re-targeted to it; none for a malformed code or when neither exists.
  std::optional<FreeDomesticPolicy> policyFor(const std::string& countryCode) const;
  // The countries a home policy can be chosen for: the domestic policies' codes; with a
  // default policy, then RU, KZ, BY, UA, UZ, GE, AM, AZ, TR, DE, NL, FI, FR, GB, US, CY, IL, AE
  // not yet listed; the recommended country first when it is missing.
  std::vector<std::string> directCountryCodes() const;

  // The backend's text for the reason in the language, else in English; none otherwise.
  std::optional<std::string> messageFor(const std::string& reason, const std::string& languageCode) const;

  static FreeVpnCapabilities fromJson(const json::Json& value);
  bool operator==(const FreeVpnCapabilities&) const = default;
};

}  // namespace korvel::app
