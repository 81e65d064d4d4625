/*
 * Reads the capabilities reply into one value and answers questions on it. The country policies,
 * recommendations, limits, messages and offers are read one by one, and availability is worked out
 * after the limits because it depends on them. A bad entry in a list is skipped without dropping
 * its neighbours, while bad limits are dropped as a whole and make the tier unavailable. The
 * lookups then work on the stored policies and messages and change nothing.
 */
#include "app/features/free_tier/free_vpn_capabilities.h"

#include <algorithm>
#include <regex>

#include "lib/json/members.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Strict on purpose of type: the number 1 and the text "true" both read as false.
bool exactlyTrue(const json::Json& object, const char* name) {
  const json::Json* v = json::presentMember(object, name);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

// Tests the length only, so a text of blanks counts as non-empty; trimmedText is the one that
// rejects blanks.
bool nonEmptyText(const json::Json& object, const char* name) {
  const json::Json* v = json::presentMember(object, name);
  return v != nullptr && v->is_string() && !v->get_ref<const std::string&>().empty();
}

// A home-country policy as the reply gives it: a rules version and a two-letter code.
bool validProfile(const json::Json& profile) {
  // Static, so the pattern is built once and not for each profile.
  static const std::regex kCountry("^[A-Z]{2}$");
  if (!nonEmptyText(profile, "rules_version")) return false;
  const json::Json* code = json::presentMember(profile, "country_code");
  return code != nullptr && code->is_string() && std::regex_match(code->get_ref<const std::string&>(), kCountry);
}

// A profile as a policy: {version: rules_version, country_code, direct_domains: domains},
// an absent domain list read as empty.
std::optional<FreeDomesticPolicy> policyOfProfile(const json::Json& profile, const std::string& countryCode) {
  // The default profile comes here without a check of its type, so this test is what turns a
  // non-object away.
  if (!profile.is_object()) return std::nullopt;
  const json::Json* domains = json::presentMember(profile, "domains");
  const json::Json* version = json::presentMember(profile, "rules_version");
  // A missing version is handed on as null, which leaves the decision to
  // FreeDomesticPolicy::fromJson.
  return FreeDomesticPolicy::fromJson(json::Json{{"version", version != nullptr ? *version : json::Json()},
                                                 {"country_code", countryCode},
                                                 {"direct_domains", domains != nullptr ? *domains : json::Json::array()}});
}

bool draxoOnly(const json::Json& value) {
  const json::Json* allowed = json::presentMember(value, "allowed_protocols");
  // Without a list there is no restriction. A list must hold that one protocol and nothing else:
  // an empty list or one with a second entry gives false.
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

}  // namespace

// Both required numbers must be positive integers, or there are no limits at all; fromJson of the
// capabilities then reports the tier as unavailable.
std::optional<FreeVpnLimits> FreeVpnLimits::fromJson(const json::Json& value) {
  FreeVpnLimits limits;
  const std::optional<std::int64_t> clients = json::integerMember(value, "max_clients");
  const std::optional<std::int64_t> rate = json::integerMember(value, "rate_mbps");
  if (!clients || *clients <= 0 || !rate || *rate <= 0) return std::nullopt;
  limits.maxClients = *clients;
  limits.rateMbps = *rate;
  if (const json::Json* devices = json::presentMember(value, "devices")) {
    // Stricter than the period below: a device count of 0 or of another type voids the whole
    // limits, and only an absent one keeps the default of 1.
    if (!devices->is_number_integer() || devices->get<std::int64_t>() <= 0) return std::nullopt;
    limits.devices = devices->get<std::int64_t>();
  }
  const std::int64_t period = json::integerMember(value, "period_days").value_or(kDefaultPeriodDays);
  limits.periodDays = period < 1 ? kDefaultPeriodDays : period;
  // Not range-checked, so zero and negative values reach the readers of this field.
  limits.freeDaysLeft = json::integerMember(value, "free_days_left");
  limits.freeUnlockedByPaid = exactlyTrue(value, "free_unlocked_by_paid");
  limits.freeExpiresAt = trimmedText(value, "free_expires_at");
  limits.freeStartedAt = trimmedText(value, "free_started_at");
  limits.firstHourOfferUntil = trimmedText(value, "first_hour_offer_until");
  if (auto code = trimmedText(value, "first_hour_promo_code")) limits.firstHourPromoCode = text::asciiUpper(*code);
  if (auto discount = json::integerMember(value, "first_hour_discount_pct"); discount && *discount >= 1) {
    limits.firstHourDiscountPct = discount;
  }
  limits.freeActiveDays = json::integerMember(value, "free_active_days");
  return limits;
}

// Returns a copy, so re-targeting the default policy leaves the stored one without a country. If
// two policies share a code, the first in reply order wins.
std::optional<FreeDomesticPolicy> FreeVpnCapabilities::policyFor(const std::string& countryCode) const {
  if (!FreeDomesticPolicy::isCountryCode(countryCode)) return std::nullopt;
  for (const FreeDomesticPolicy& policy : domesticPolicies) {
    if (policy.countryCode == countryCode) return policy;
  }
  if (!defaultPolicy) return std::nullopt;
  FreeDomesticPolicy retargeted = *defaultPolicy;
  retargeted.countryCode = countryCode;
  return retargeted;
}

std::vector<std::string> FreeVpnCapabilities::directCountryCodes() const {
  std::vector<std::string> codes;
  // The linear search keeps the order of first appearance and drops repeats: policies for DE and
  // RU followed by the fixed list give DE, RU, KZ and so on.
  auto add = [&codes](const std::string& code) {
    if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
  };
  for (const FreeDomesticPolicy& policy : domesticPolicies) add(policy.countryCode);
  if (defaultPolicy) {
    for (const char* code : {"RU", "KZ", "BY", "UA", "UZ", "GE", "AM", "AZ", "TR", "DE", "NL", "FI", "FR", "GB", "US",
                             "CY", "IL", "AE"}) {
      add(code);
    }
  }
  // A recommended country that is already listed keeps its place; only a missing one is put in
  // front.
  if (recommendedCountryCode && std::find(codes.begin(), codes.end(), *recommendedCountryCode) == codes.end()) {
    codes.insert(codes.begin(), *recommendedCountryCode);
  }
  return codes;
}

// An unknown reason, or one with neither the language nor English, gives none, and the caller
// supplies its own text.
std::optional<std::string> FreeVpnCapabilities::messageFor(const std::string& reason,
                                                           const std::string& languageCode) const {
  auto texts = messages.find(reason);
  if (texts == messages.end()) return std::nullopt;
  if (auto text = texts->second.find(languageCode); text != texts->second.end()) return text->second;
  if (auto text = texts->second.find("en"); text != texts->second.end()) return text->second;
  return std::nullopt;
}

FreeVpnCapabilities FreeVpnCapabilities::fromJson(const json::Json& value) {
  FreeVpnCapabilities caps;
  if (const json::Json* profiles = json::presentMember(value, "domestic_profiles"); profiles != nullptr && profiles->is_array()) {
    for (const json::Json& profile : *profiles) {
      // This check must come first: the code is read below with [] and get, which need the member
      // to be there and to be a text.
      if (!validProfile(profile)) continue;
      // Counted before the policy is read, so the count can exceed the number of stored policies.
      // ready() goes by this count.
      ++caps.domesticProfiles;
      if (auto policy = policyOfProfile(profile, profile["country_code"].get<std::string>())) {
        caps.domesticPolicies.push_back(std::move(*policy));
      }
    }
  }
  if (const json::Json* fallback = json::presentMember(value, "default_domestic_profile")) {
    // Set from the version alone, so it can be true while defaultPolicy stays empty.
    caps.hasDefaultDomesticProfile = fallback->is_object() && nonEmptyText(*fallback, "rules_version");
    // Read with a stand-in code, kept without one: policyFor gives it the asked country.
    if (auto policy = policyOfProfile(*fallback, "ZZ")) {
      policy->countryCode.clear();
      caps.defaultPolicy = std::move(policy);
    }
  }
  // Zero and negative ids are dropped here, so a recommended id that is present is always above 0.
  if (auto entry = json::integerMember(value, "recommended_entry_city_id"); entry && *entry > 0) caps.recommendedEntryCityId = entry;
  if (auto exit = json::integerMember(value, "recommended_exit_city_id"); exit && *exit > 0) caps.recommendedExitCityId = exit;
  if (auto single = json::integerMember(value, "recommended_single_city_id"); single && *single > 0) {
    caps.recommendedSingleCityId = single;
  }
  if (const json::Json* code = json::presentMember(value, "recommended_country_code");
      code != nullptr && code->is_string() && FreeDomesticPolicy::isCountryCode(code->get<std::string>())) {
    caps.recommendedCountryCode = code->get<std::string>();
  }
  if (const json::Json* limits = json::presentMember(value, "limits")) caps.limits = FreeVpnLimits::fromJson(*limits);
  if (const json::Json* messages = json::presentMember(value, "messages"); messages != nullptr && messages->is_object()) {
    for (auto reason = messages->begin(); reason != messages->end(); ++reason) {
      if (!reason->is_object()) continue;
      std::map<std::string, std::string> texts;
      for (auto text = reason->begin(); text != reason->end(); ++text) {
        if (text->is_string()) texts[text.key()] = text->get<std::string>();
      }
      // A reason left without any text is not stored, so messageFor treats it as unknown.
      if (!texts.empty()) caps.messages[reason.key()] = std::move(texts);
    }
  }
  if (const json::Json* upsell = json::presentMember(value, "upsell")) caps.upsell = FreeUpsell::fromJson(*upsell);
  // The flag tells a policy that was sent from the defaults, which the policy's own fields cannot
  // show.
  if (const json::Json* policy = json::presentMember(value, "ui_policy"); policy != nullptr && policy->is_object()) {
    caps.uiPolicy = FreeUIPolicy::fromJson(*policy);
    caps.hasUiPolicy = true;
  }
  // Must follow the reading of the limits above; earlier, has_value() would be false for every
  // reply.
  caps.available = exactlyTrue(value, "available") && caps.limits.has_value() && draxoOnly(value);
  caps.hasFreeConfig = exactlyTrue(value, "has_free_config");
  if (const json::Json* reason = json::presentMember(value, "blocked_reason")) {
    if (reason->is_string()) {
      caps.blockedReason = reason->get<std::string>();
    } else if (reason->is_number_integer()) {
      // Numeric codes become text, so 403 is stored as "403" and can be looked up in messages like
      // any other reason.
      caps.blockedReason = std::to_string(reason->get<std::int64_t>());
    }
  }
  return caps;
}

}  // namespace korvel::app
