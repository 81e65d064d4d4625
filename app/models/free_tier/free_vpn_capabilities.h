#pragma once

// What the free tier offers the signed-in account (the "data" of the capabilities reply):
// whether it is available and ready, its limits, why it is blocked, the home-country
// policies, the recommended route, the notification demand, the backend's texts for reasons,
// the presentation policy and the upsell. Nothing is cached: every caller reads the reply it
// fetched.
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

#include "app/models/free_tier/free_domestic_policy.h"
#include "app/models/free_tier/free_upsell.h"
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
  // "free_started_at" trimmed, none when blank.
  std::optional<std::string> freeStartedAt;
  // "free_days_left": any integer, or none.
  std::optional<std::int64_t> freeDaysLeft;
  // "free_expires_at" as sent when a text.
  std::optional<std::string> freeExpiresAt;
  // "free_active_days" when 1 or more.
  std::optional<std::int64_t> freeActiveDays;
  // "first_hour_offer_until" trimmed, none when blank.
  std::optional<std::string> firstHourOfferUntil;
  // "first_hour_promo_code" trimmed and upper case, none when blank.
  std::optional<std::string> firstHourPromoCode;
  // "first_hour_discount_pct" when 1 or more.
  std::optional<std::int64_t> firstHourDiscountPct;
  // "free_unlocked_by_paid": true only for true; a paid purchase lifted the period limit.
  bool freeUnlockedByPaid = false;
  // "notifications_required" exactly true, unless unlocked by a paid purchase.
  bool notificationsRequired = false;
  // "notifications_missing_reason" trimmed, none when blank.
  std::optional<std::string> notificationsMissingReason;
  // "free_referrals_count" and "free_referral_bonus_days", 0 unless an integer of 0 or more.
  std::int64_t freeReferralsCount = 0;
  std::int64_t freeReferralBonusDays = 0;
  // "traffic_limit_bytes" above 0; none: unlimited traffic.
  std::optional<std::int64_t> trafficLimitBytes;

  // None unless an object with "max_clients" and "rate_mbps" above 0, and "devices" and
  // "traffic_limit_bytes" absent, null or above 0.
  static std::optional<FreeVpnLimits> fromJson(const json::Json& value);
  bool operator==(const FreeVpnLimits&) const = default;
};

struct FreeVpnCapabilities {
  // "available" exactly true, with limits, and "allowed_protocols" absent, not a list, or
  // exactly the Draxo protocol.
  bool available = false;
  std::optional<FreeVpnLimits> limits;
  // "blocked_reason" in text form; "" when none.
  std::string blockedReason;
  // "recommended_country_code" when two upper-case letters.
  std::optional<std::string> recommendedCountryCode;
  // "recommended_entry_city_id", "recommended_exit_city_id" (the exit of a route with an
  // entry) and "recommended_single_city_id" (the city of a one-point route), each when an
  // integer above 0.
  std::optional<std::int64_t> recommendedEntryCityId;
  std::optional<std::int64_t> recommendedExitCityId;
  std::optional<std::int64_t> recommendedSingleCityId;
  // The valid policies of "domestic_profiles" in reply order (each profile's "rules_version",
  // "country_code" and "domains"), and "default_domestic_profile" as a policy of country "ZZ".
  std::vector<FreeDomesticPolicy> domesticProfiles;
  std::optional<FreeDomesticPolicy> defaultDomesticProfile;
  // "invite_plans_free" and "has_free_config" exactly true.
  bool invitePlansFree = false;
  bool hasFreeConfig = false;
  // Notifications must be on to use the free tier (top level or in the limits), unless a paid
  // purchase unlocked it; and why the backend counts them as missing.
  bool notificationsRequired = false;
  std::optional<std::string> notificationsMissingReason;
  // "messages": reason code to (language code to text).
  std::map<std::string, std::map<std::string, std::string>> messages;
  // "ui_policy"; the built-in default policy when it is not an object.
  FreeUIPolicy uiPolicy = FreeUIPolicy::builtIn();
  std::optional<FreeUpsell> upsell;

  // The upsell says "suppress_upsell".
  bool isUpsellSuppressedFor() const { return upsell && upsell->suppressUpsell; }

  // Available, with limits and a domestic or default policy: the one test of whether the free
  // tier can be used now.
  bool ready() const {
    return available && limits.has_value() && (!domesticProfiles.empty() || defaultDomesticProfile.has_value());
  }

  // The policy for a two-letter upper-case country code ("" for none): its own, else the
  // default policy re-targeted to it; none for a malformed code or when neither exists.
  std::optional<FreeDomesticPolicy> policyFor(const std::string& countryCode) const;
  // The home countries a user may choose: the domestic policies' codes; with a default policy,
  // then RU, KZ, BY, UA, UZ, GE, AM, AZ, TR, DE, NL, FI, FR, GB, US, CY, IL, AE not yet listed,
  // and the recommended country first when it is missing.
  std::vector<std::string> directCountryCodes() const;

  // The backend's text for the reason in the language (only when it has none, in English);
  // none when that text is blank or missing.
  std::optional<std::string> messageFor(const std::string& reason, const std::string& languageCode) const;

  static FreeVpnCapabilities fromJson(const json::Json& value);
  bool operator==(const FreeVpnCapabilities&) const = default;
};

}  // namespace korvel::app
