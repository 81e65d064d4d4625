/*
 * Reads the capabilities reply into one value and answers questions about it: which direct-domain
 * policy fits a country, which countries can be chosen, and which text explains a reason. Reading
 * fills the policies and limits first, because availability, the notification demand and its
 * reason are derived from the parsed limits. A malformed profile is dropped alone, whereas a
 * malformed required limit voids the whole limits object and so makes the tier unavailable. The
 * query methods work on the parsed members only and change nothing.
 */
#include "app/models/free_tier/free_vpn_capabilities.h"

#include <algorithm>

#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

bool exactlyTrue(const json::Json& object, const char* name) {
  const json::Json* v = json::presentMember(object, name);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

// A profile of the reply as a policy: {version: "rules_version", country_code,
// direct_domains: "domains"}; none when it does not read as one.
std::optional<FreeDomesticPolicy> policyOfProfile(const json::Json& profile, const json::Json& countryCode) {
  // The country code is a separate argument so that the default profile can be read with a fixed
  // code instead of one of its own.
  if (!profile.is_object()) return std::nullopt;
  auto member = [&profile](const char* name) {
    const json::Json* v = json::presentMember(profile, name);
    // An absent member becomes a null value, which FreeDomesticPolicy::fromJson rejects, so a
    // profile without a version or domains gives none.
    return v != nullptr ? *v : json::Json();
  };
  return FreeDomesticPolicy::fromJson(json::Json{
      {"version", member("rules_version")}, {"country_code", countryCode}, {"direct_domains", member("domains")}});
}

bool draxoOnly(const json::Json& value) {
  const json::Json* allowed = json::presentMember(value, "allowed_protocols");
  // No list means no restriction was stated, which passes. An empty list does not pass, nor does
  // one that names a second protocol beside "korvel-draxo".
  if (allowed == nullptr || !allowed->is_array()) return true;
  return allowed->size() == 1 && (*allowed)[0].is_string() && (*allowed)[0].get<std::string>() == "korvel-draxo";
}

// A text member trimmed; none when absent, not a text or blank.
std::optional<std::string> trimmedText(const json::Json& object, const char* name) {
  const json::Json* v = json::presentMember(object, name);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  std::string trimmed(text::trim(v->get_ref<const std::string&>()));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::optional<std::int64_t> positiveId(const json::Json& object, const char* name) {
  const std::optional<std::int64_t> id = json::integerMember(object, name);
  return id && *id > 0 ? id : std::nullopt;
}

std::int64_t countOf(const json::Json& object, const char* name) {
  const std::optional<std::int64_t> count = json::integerMember(object, name);
  return count && *count >= 0 ? *count : 0;
}

// Absent, null or an integer above 0 (then stored); anything else voids the limits.
bool positiveOrAbsent(const json::Json& object, const char* name, std::optional<std::int64_t>& out) {
  const json::Json* v = json::presentMember(object, name);
  // Success leaves out untouched, so the caller's own default or empty optional stays in force.
  if (v == nullptr) return true;
  const std::optional<std::int64_t> number = json::integerValue(*v);
  if (!number || *number <= 0) return false;
  out = number;
  return true;
}

}  // namespace

std::optional<FreeVpnLimits> FreeVpnLimits::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  FreeVpnLimits limits;
  const std::optional<std::int64_t> clients = json::integerMember(value, "max_clients");
  const std::optional<std::int64_t> rate = json::integerMember(value, "rate_mbps");
  // Both numbers are required, so a missing one or a 0 voids the limits as a whole instead of
  // being replaced by a default.
  if (!clients || *clients <= 0 || !rate || *rate <= 0) return std::nullopt;
  limits.maxClients = *clients;
  limits.rateMbps = *rate;
  std::optional<std::int64_t> devices;
  // A "devices" of 0 voids the limits, while an absent one becomes 1. The local optional is needed
  // because the devices member is a plain integer.
  if (!positiveOrAbsent(value, "devices", devices)) return std::nullopt;
  limits.devices = devices.value_or(1);
  if (!positiveOrAbsent(value, "traffic_limit_bytes", limits.trafficLimitBytes)) return std::nullopt;
  // The period is more lenient than the numbers above: 0, -5 or an absent member all become 30 and
  // the limits survive.
  const std::int64_t period = json::integerMember(value, "period_days").value_or(kDefaultPeriodDays);
  limits.periodDays = period < 1 ? kDefaultPeriodDays : period;
  limits.freeStartedAt = trimmedText(value, "free_started_at");
  // Stored without a range check, so readers must expect 0 and negative values.
  limits.freeDaysLeft = json::integerMember(value, "free_days_left");
  if (const json::Json* expires = json::presentMember(value, "free_expires_at"); expires && expires->is_string()) {
    limits.freeExpiresAt = expires->get<std::string>();
  }
  if (auto days = json::integerMember(value, "free_active_days"); days && *days >= 1) limits.freeActiveDays = days;
  limits.firstHourOfferUntil = trimmedText(value, "first_hour_offer_until");
  if (auto code = trimmedText(value, "first_hour_promo_code")) limits.firstHourPromoCode = text::asciiUpper(*code);
  if (auto discount = json::integerMember(value, "first_hour_discount_pct"); discount && *discount >= 1) {
    limits.firstHourDiscountPct = discount;
  }
  limits.freeUnlockedByPaid = exactlyTrue(value, "free_unlocked_by_paid");
  // Depends on freeUnlockedByPaid, which must be set first; an unlocked account gets false even
  // when the reply demands notifications.
  limits.notificationsRequired = !limits.freeUnlockedByPaid && exactlyTrue(value, "notifications_required");
  limits.notificationsMissingReason = trimmedText(value, "notifications_missing_reason");
  limits.freeReferralsCount = countOf(value, "free_referrals_count");
  limits.freeReferralBonusDays = countOf(value, "free_referral_bonus_days");
  return limits;
}

std::optional<FreeDomesticPolicy> FreeVpnCapabilities::policyFor(const std::string& countryCode) const {
  // Checked up front because the default policy would otherwise be returned under whatever text
  // was passed in.
  if (!FreeDomesticPolicy::isCountryCode(countryCode)) return std::nullopt;
  for (const FreeDomesticPolicy& policy : domesticProfiles) {
    // The first match wins when two profiles carry the same country code.
    if (policy.countryCode == countryCode) return policy;
  }
  if (!defaultDomesticProfile) return std::nullopt;
  // Copies the default's version and domains but replaces its "ZZ" with the requested code, so
  // policyFor("FR") returns a policy for "FR".
  return FreeDomesticPolicy{.version = defaultDomesticProfile->version,
                            .countryCode = countryCode,
                            .directDomains = defaultDomesticProfile->directDomains};
}

std::vector<std::string> FreeVpnCapabilities::directCountryCodes() const {
  std::vector<std::string> codes;
  for (const FreeDomesticPolicy& policy : domesticProfiles) codes.push_back(policy.countryCode);
  // Without a default policy no further country would get an answer from policyFor, so neither the
  // fixed list nor the recommended country is added.
  if (!defaultDomesticProfile) return codes;
  // Captures codes by reference, so each check also sees the codes added since.
  auto listed = [&codes](const std::string& code) { return std::find(codes.begin(), codes.end(), code) != codes.end(); };
  for (const char* code : {"RU", "KZ", "BY", "UA", "UZ", "GE", "AM", "AZ", "TR", "DE", "NL", "FI", "FR", "GB", "US",
                           "CY", "IL", "AE"}) {
    if (!listed(code)) codes.push_back(code);
  }
  // With a "DE" profile, a default policy and "PL" recommended, the result starts PL, DE, RU, KZ.
  // A recommended "TR" is already listed and keeps its place.
  if (recommendedCountryCode && !listed(*recommendedCountryCode)) codes.insert(codes.begin(), *recommendedCountryCode);
  return codes;
}

std::optional<std::string> FreeVpnCapabilities::messageFor(const std::string& reason,
                                                           const std::string& languageCode) const {
  auto texts = messages.find(reason);
  if (texts == messages.end()) return std::nullopt;
  auto text = texts->second.find(languageCode);
  // English steps in only when the language has no entry. A blank text in the requested language
  // gives none, not the English text.
  if (text == texts->second.end()) text = texts->second.find("en");
  // The end test must come first, since the iterator may not be read when English is missing too.
  // Trimming serves the blank test only; the text is returned as stored.
  if (text == texts->second.end() || text::trim(text->second).empty()) return std::nullopt;
  return text->second;
}

FreeVpnCapabilities FreeVpnCapabilities::fromJson(const json::Json& value) {
  FreeVpnCapabilities caps;
  // A "domestic_profiles" that is not a list reads as none.
  if (const json::Json* profiles = json::presentMember(value, "domestic_profiles"); profiles && profiles->is_array()) {
    for (const json::Json& profile : *profiles) {
      if (!profile.is_object()) continue;
      const json::Json* code = json::presentMember(profile, "country_code");
      // An absent code is passed as null and fails the policy's own check, so the profile is
      // skipped and the loop goes on.
      if (auto policy = policyOfProfile(profile, code != nullptr ? *code : json::Json())) {
        caps.domesticProfiles.push_back(std::move(*policy));
      }
    }
  }
  if (const json::Json* fallback = json::presentMember(value, "default_domestic_profile")) {
    // "ZZ" has the two upper-case letters a policy must have, so the default profile can pass the
    // same validation as the others.
    caps.defaultDomesticProfile = policyOfProfile(*fallback, "ZZ");
  }
  if (const json::Json* limits = json::presentMember(value, "limits")) caps.limits = FreeVpnLimits::fromJson(*limits);
  if (const json::Json* messages = json::presentMember(value, "messages"); messages != nullptr && messages->is_object()) {
    for (auto reason = messages->begin(); reason != messages->end(); ++reason) {
      // Entries of the wrong type are skipped one by one: a reason whose value is not an object is
      // left out, and so is a single text that is not a string.
      if (!reason->is_object()) continue;
      std::map<std::string, std::string> texts;
      for (auto text = reason->begin(); text != reason->end(); ++text) {
        if (text->is_string()) texts[text.key()] = text->get<std::string>();
      }
      // A reason left without texts is not stored, so each stored reason has at least one
      // language.
      if (!texts.empty()) caps.messages[reason.key()] = std::move(texts);
    }
  }
  // Must follow the reading of the limits: a reply that says available but has invalid limits ends
  // up unavailable.
  caps.available = exactlyTrue(value, "available") && caps.limits.has_value() && draxoOnly(value);
  if (const json::Json* reason = json::presentMember(value, "blocked_reason")) {
    if (reason->is_string()) {
      caps.blockedReason = reason->get<std::string>();
    } else if (reason->is_number()) {
      // A numeric reason is kept as its JSON text, so 403 becomes "403". Other types leave the
      // reason empty.
      caps.blockedReason = reason->dump();
    }
  }
  if (const json::Json* code = json::presentMember(value, "recommended_country_code");
      code != nullptr && code->is_string() && FreeDomesticPolicy::isCountryCode(code->get<std::string>())) {
    caps.recommendedCountryCode = code->get<std::string>();
  }
  caps.recommendedEntryCityId = positiveId(value, "recommended_entry_city_id");
  caps.recommendedExitCityId = positiveId(value, "recommended_exit_city_id");
  caps.recommendedSingleCityId = positiveId(value, "recommended_single_city_id");
  caps.invitePlansFree = exactlyTrue(value, "invite_plans_free");
  caps.hasFreeConfig = exactlyTrue(value, "has_free_config");
  // Either level can demand notifications, but a paid unlock in the limits overrides both,
  // including a top-level true.
  caps.notificationsRequired =
      !(caps.limits && caps.limits->freeUnlockedByPaid) &&
      (exactlyTrue(value, "notifications_required") || (caps.limits && caps.limits->notificationsRequired));
  caps.notificationsMissingReason = trimmedText(value, "notifications_missing_reason");
  // The top-level reason takes precedence; the one in the limits fills in only when the first is
  // absent or blank.
  if (!caps.notificationsMissingReason && caps.limits) {
    caps.notificationsMissingReason = caps.limits->notificationsMissingReason;
  }
  const json::Json* policy = json::presentMember(value, "ui_policy");
  // An absent policy puts the upsell card at the bottom, while an object that leaves the position
  // out puts it at the top.
  caps.uiPolicy = policy != nullptr ? FreeUIPolicy::fromJson(*policy) : FreeUIPolicy::builtIn();
  // A present "upsell" that is not an object also leaves the member empty, so
  // isUpsellSuppressedFor() is then false.
  if (const json::Json* upsell = json::presentMember(value, "upsell")) caps.upsell = FreeUpsell::fromJson(*upsell);
  return caps;
}

}  // namespace korvel::app
