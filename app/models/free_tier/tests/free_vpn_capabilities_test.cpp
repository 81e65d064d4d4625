// What the free tier grants an account, read from its capabilities reply: limits, readiness,
// home-country policies, the countries offered and the backend's texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/models/free_tier/free_vpn_capabilities.h"

namespace korvel::app {
namespace {

// fromJson returns a plain object, not an optional: a poor reply shows up as members at their
// defaults.
FreeVpnCapabilities caps(const std::string& text) { return FreeVpnCapabilities::fromJson(json::Json::parse(text)); }
// The extra text is pasted directly after the rate and before the closing brace, so it must be
// empty or begin with a comma.
std::optional<FreeVpnLimits> limits(const std::string& extra) {
  return FreeVpnLimits::fromJson(json::Json::parse(R"({"max_clients": 2, "rate_mbps": 10)" + extra + "}"));
}

// A bare member without braces, to be placed inside an object; kProfile below is a complete object
// and goes into a list.
constexpr const char* kLimits = R"("limits": {"max_clients": 2, "rate_mbps": 5})";
// Profiles in the reply use the names "rules_version" and "domains", while
// FreeDomesticPolicy::fromJson reads "version" and "direct_domains".
constexpr const char* kProfile = R"({"rules_version": "3", "country_code": "RU", "domains": ["gosuslugi.ru"]})";

// Covers the members that have a fallback. The two required ones come valid from the helper, so
// each result here depends on the extra text alone.
TEST(FreeVpnLimitsTest, ReadsEveryMemberWithItsFallback) {
  const auto l = limits(R"(, "devices": null, "period_days": 14, "free_days_left": -2, "free_started_at": " 2026-12-01T10:00:00Z ",
      "free_expires_at": " 2027-01-01 ", "free_active_days": 0, "first_hour_offer_until": "  ", "first_hour_promo_code": " start20 ",
      "first_hour_discount_pct": 25, "notifications_required": true, "notifications_missing_reason": " push_disabled ",
      "free_referrals_count": -1, "free_referral_bonus_days": 14, "traffic_limit_bytes": 1000)");
  ASSERT_TRUE(l);
  // Just null or a missing member gives 1; a present but unusable count voids the limits, as the
  // next test shows.
  EXPECT_EQ(l->devices, 1) << "null counts as absent";
  EXPECT_EQ(l->periodDays, 14);
  EXPECT_EQ(l->freeDaysLeft, -2) << "any integer";
  EXPECT_EQ(l->freeStartedAt, "2026-12-01T10:00:00Z");
  // Unlike the start time above, this text is not trimmed.
  EXPECT_EQ(l->freeExpiresAt, " 2027-01-01 ") << "kept as sent";
  EXPECT_EQ(l->freeActiveDays, std::nullopt) << "below 1";
  EXPECT_EQ(l->firstHourOfferUntil, std::nullopt) << "blank";
  EXPECT_EQ(l->firstHourPromoCode, "START20");
  EXPECT_EQ(l->firstHourDiscountPct, 25);
  EXPECT_TRUE(l->notificationsRequired);
  EXPECT_EQ(l->notificationsMissingReason, "push_disabled");
  // A count below 0 becomes 0, whereas the days left above may stay negative.
  EXPECT_EQ(l->freeReferralsCount, 0) << "a negative count";
  EXPECT_EQ(l->freeReferralBonusDays, 14);
  EXPECT_EQ(l->trafficLimitBytes, 1000);

  const auto unlocked = limits(R"(, "free_unlocked_by_paid": true, "notifications_required": true)");
  ASSERT_TRUE(unlocked);
  EXPECT_FALSE(unlocked->notificationsRequired) << "a paid purchase lifts the demand";

  // Absent, zero, a text and a fraction all lead to the same 30 days, and the limits stay valid.
  for (const char* period : {"", R"(, "period_days": 0)", R"(, "period_days": "7")", R"(, "period_days": 7.5)"}) {
    ASSERT_TRUE(limits(period)) << period;
    EXPECT_EQ(limits(period)->periodDays, 30) << period;
  }
}

// The client count and the rate must be present as whole numbers above 0. The device count and the
// traffic cap may be missing, but a bad value in them voids everything instead of falling back as
// the period does.
TEST(FreeVpnLimitsTest, InvalidRequiredOrCappedMembersVoidTheLimits) {
  for (const char* bad : {R"({})", R"({"max_clients": 0, "rate_mbps": 5})", R"({"max_clients": 2, "rate_mbps": 1.5})",
                          R"({"max_clients": "2", "rate_mbps": 5})", R"({"max_clients": 2})",
                          R"({"max_clients": 2, "rate_mbps": 5, "devices": 0})",
                          R"({"max_clients": 2, "rate_mbps": 5, "devices": "1"})",
                          R"({"max_clients": 2, "rate_mbps": 5, "traffic_limit_bytes": 0})", "[]", "null"}) {
    EXPECT_FALSE(FreeVpnLimits::fromJson(json::Json::parse(bad))) << bad;
  }
}

// Being available takes a real true, valid limits and an acceptable protocol list. Being ready
// also takes at least one usable home-country policy, so a row can be available without being
// ready but not the reverse.
TEST(FreeVpnCapabilitiesTest, AvailableAndReady) {
  struct Case {
    const char* name;
    // Owns its text because most rows are joined from temporary strings, to which a plain pointer
    // would be left dangling.
    std::string json;
    bool available;
    bool ready;
  };
  // Left open on purpose: each row that uses it adds its own members and the closing brace. An
  // empty domain list still makes a policy, while a missing list does not. A protocol list may
  // name just "korvel-draxo"; a value that is not a list is ignored, but an empty list makes the
  // tier unavailable.
  const std::string on = std::string("{\"available\": true, ") + kLimits;
  const Case cases[] = {
      {"complete", on + ", \"domestic_profiles\": [" + kProfile + "]}", true, true},
      {"default policy only", on + R"(, "default_domestic_profile": {"rules_version": "1", "domains": []}})", true, true},
      {"a default policy without domains is none", on + R"(, "default_domestic_profile": {"rules_version": "1"}})", true,
       false},
      {"no policy", on + "}", true, false},
      {"a lower-case country", on + R"(, "domestic_profiles": [{"rules_version": "1", "country_code": "ru", "domains": []}]})",
       true, false},
      {"no limits", std::string("{\"available\": true, \"domestic_profiles\": [") + kProfile + "]}", false, false},
      {"limits without a rate", R"({"available": true, "limits": {"max_clients": 1}, "domestic_profiles": [)" +
                                    std::string(kProfile) + "]}",
       false, false},
      {"not exactly true", std::string("{\"available\": \"yes\", ") + kLimits + "}", false, false},
      {"draxo only", on + R"(, "allowed_protocols": ["korvel-draxo"], "domestic_profiles": [)" + kProfile + "]}", true, true},
      {"protocols not a list", on + R"(, "allowed_protocols": "any", "domestic_profiles": [)" + kProfile + "]}", true, true},
      {"another protocol too", on + R"(, "allowed_protocols": ["korvel-draxo", "wireguard"]})", false, false},
      {"no protocol", on + R"(, "allowed_protocols": []})", false, false},
  };
  for (const Case& c : cases) {
    const FreeVpnCapabilities read = caps(c.json);
    EXPECT_EQ(read.available, c.available) << c.name;
    EXPECT_EQ(read.ready(), c.ready) << c.name;
  }
}

// Mixes usable and unusable members in one reply to show that each is judged alone and a bad one
// does not spoil its neighbours.
TEST(FreeVpnCapabilitiesTest, ReadsTheRestOfTheReply) {
  const FreeVpnCapabilities read = caps(R"({"blocked_reason": 503, "recommended_country_code": "DE",
      "recommended_entry_city_id": 11, "recommended_exit_city_id": 0, "recommended_single_city_id": 2.5,
      "invite_plans_free": true, "has_free_config": "yes", "max_route_points": 2, "all_countries": true,
      "notifications_missing_reason": "  ", "limits": {"max_clients": 1, "rate_mbps": 1, "notifications_required": true,
      "notifications_missing_reason": "email_unsubscribed"},
      "messages": {"free_paused": {"en": "Paused", "de": 1}, "free_busy": {"en": 2}, "free_odd": "text"}})");
  // A numeric reason is turned into its text, not dropped; null below gives an empty reason.
  EXPECT_EQ(read.blockedReason, "503");
  EXPECT_EQ(read.recommendedCountryCode, "DE");
  EXPECT_EQ(read.recommendedEntryCityId, 11);
  // City ids must be whole numbers above 0, so both 0 and 2.5 give none.
  EXPECT_EQ(read.recommendedExitCityId, std::nullopt);
  EXPECT_EQ(read.recommendedSingleCityId, std::nullopt);
  EXPECT_TRUE(read.invitePlansFree);
  EXPECT_FALSE(read.hasFreeConfig);
  EXPECT_TRUE(read.notificationsRequired) << "the limits' demand counts";
  EXPECT_EQ(read.notificationsMissingReason, "email_unsubscribed") << "a blank top-level reason defers to the limits";
  // Entries that are not texts are removed, and a reason left without a single text goes too:
  // "free_busy" had just a number, and "free_odd" was not an object.
  EXPECT_EQ(read.messages, (std::map<std::string, std::map<std::string, std::string>>{{"free_paused", {{"en", "Paused"}}}}));
  EXPECT_EQ(caps(R"({"blocked_reason": null})").blockedReason, "");
  EXPECT_EQ(caps(R"({"recommended_country_code": "de"})").recommendedCountryCode, std::nullopt);
  EXPECT_TRUE(caps(R"({"notifications_required": true})").notificationsRequired);
  // The paid unlock inside the limits also cancels a demand made at the top level of the reply.
  EXPECT_FALSE(caps(R"({"notifications_required": true, "limits": {"max_clients": 1, "rate_mbps": 1,
      "free_unlocked_by_paid": true}})").notificationsRequired);
  EXPECT_EQ(caps(R"({"notifications_missing_reason": " push_token_retired "})").notificationsMissingReason,
            "push_token_retired");
}

// A missing policy and one of the wrong type give the built-in policy, while an empty object
// counts as a policy and takes the member defaults, hence "bottom" against "top". Suppressing the
// upsell needs a real true.
TEST(FreeVpnCapabilitiesTest, TheUiPolicyAndTheUpsell) {
  EXPECT_EQ(caps("{}").uiPolicy.upsellCardPosition, "bottom") << "no policy: the built-in one";
  EXPECT_EQ(caps(R"({"ui_policy": {}})").uiPolicy.upsellCardPosition, "top");
  EXPECT_EQ(caps(R"({"ui_policy": "x"})").uiPolicy, FreeUIPolicy::builtIn());
  EXPECT_FALSE(caps("{}").isUpsellSuppressedFor());
  EXPECT_FALSE(caps(R"({"upsell": {"suppress_upsell": "true"}})").isUpsellSuppressedFor());
  EXPECT_TRUE(caps(R"({"upsell": {"suppress_upsell": true}})").isUpsellSuppressedFor());
}

// Builds a JSON list of texts. The opening bracket alone has size 1, so a larger size means a host
// was already written and a comma is due. Hosts are not escaped and must hold no quotes or
// backslashes.
std::string domains(const std::vector<std::string>& hosts) {
  std::string out = "[";
  for (const std::string& host : hosts) out += (out.size() > 1 ? ", \"" : "\"") + host + "\"";
  return out + "]";
}

// A row without kept hosts expects the whole policy to be refused, even when just one of several
// hosts is bad, as with "sber.ru" beside "Gosuslugi.ru".
TEST(FreeDomesticPolicyTest, OneBadHostVoidsThePolicy) {
  struct Case {
    const char* name;
    std::string domains;
    std::optional<std::vector<std::string>> kept;
  };
  // One host repeated 2001 times: the limit applies to the entries as sent, since after removing
  // repeats a single host would remain. The 2000 distinct hosts below sit exactly on the limit.
  const std::vector<std::string> many(2001, "a.example.ru");
  std::vector<std::string> distinct;
  for (int i = 0; i < 2000; ++i) distinct.push_back("h" + std::to_string(i) + ".ru");
  // Three labels of 63, one of 59, three dots and ".ru" make 189 + 59 + 3 + 3 = 254. No label is
  // longer than 63, so the total length is what fails; okHost has one letter less and passes.
  const std::string longHost = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                               std::string(59, 'd') + ".ru";  // 254 characters
  const Case cases[] = {
      {"hosts in order, a repeat kept once", R"(["b.ru", "a.ru", "b.ru"])", std::vector<std::string>{"b.ru", "a.ru"}},
      {"an IDNA label", R"(["xn--80ak6aa92e.com", "xn--p1ai.xn--p1ai"])",
       std::vector<std::string>{"xn--80ak6aa92e.com", "xn--p1ai.xn--p1ai"}},
      {"2000 hosts", domains(distinct), distinct},
      {"a capital letter", R"(["sber.ru", "Gosuslugi.ru"])", std::nullopt},
      {"no dot", R"(["localhost"])", std::nullopt},
      {"a one-letter final label", R"(["a.b"])", std::nullopt},
      {"a digit in the final label", R"(["a.r2"])", std::nullopt},
      {"a label ending in a hyphen", R"(["a-.ru"])", std::nullopt},
      {"spaces are not trimmed", R"([" a.ru"])", std::nullopt},
      {"a host of 254 characters", "[\"" + longHost + "\"]", std::nullopt},
      {"2001 hosts", domains(many), std::nullopt},
      {"not a text", R"([1])", std::nullopt},
      {"not a list", R"("a.ru")", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto policy = FreeDomesticPolicy::fromJson(
        json::Json::parse(R"({"version": "1", "country_code": "RU", "direct_domains": )" + c.domains + "}"));
    // Must be an ASSERT: it makes sure that c.kept holds a value before it is dereferenced below.
    ASSERT_EQ(policy.has_value(), c.kept.has_value()) << c.name;
    if (policy) {
      EXPECT_EQ(policy->directDomains, *c.kept) << c.name;
    }
  }
  const std::string okHost = std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." +
                             std::string(58, 'd') + ".ru";  // 253 characters
  EXPECT_TRUE(FreeDomesticPolicy::isDirectDomain(okHost));
  // These two lists are empty, so the refusal comes from the empty version here and from the
  // three-letter country next.
  EXPECT_FALSE(FreeDomesticPolicy::fromJson(json::Json::parse(R"({"version": "", "country_code": "RU", "direct_domains": []})")));
  EXPECT_FALSE(FreeDomesticPolicy::fromJson(json::Json::parse(R"({"version": "1", "country_code": "RUS", "direct_domains": []})")));
  // toJson must write the names that fromJson reads, or this policy would not come back equal.
  const FreeDomesticPolicy round{.version = "v", .countryCode = "DE", .directDomains = {"bund.de"}};
  EXPECT_EQ(FreeDomesticPolicy::fromJson(round.toJson()), round);
}

// A country's own policy comes first, then the default one under the requested country's code,
// then none.
TEST(FreeVpnCapabilitiesTest, PolicyForACountry) {
  const FreeVpnCapabilities both = caps(R"({"domestic_profiles": [{"rules_version": "ru-1", "country_code": "RU",
      "domains": ["sber.ru"]}, "not an object", {"rules_version": "bad", "country_code": "KZ", "domains": ["A.kz"]}],
      "default_domestic_profile": {"rules_version": "zz-1", "country_code": "FR", "domains": ["bank.example"]}})");
  ASSERT_EQ(both.domesticProfiles.size(), 1u) << "invalid and non-object profiles are skipped";
  ASSERT_TRUE(both.defaultDomesticProfile);
  // The default policy belongs to no country, so the "FR" it was sent with is replaced by a
  // placeholder.
  EXPECT_EQ(both.defaultDomesticProfile->countryCode, "ZZ");
  EXPECT_EQ(both.policyFor("RU"), (FreeDomesticPolicy{"ru-1", "RU", {"sber.ru"}}));
  EXPECT_EQ(both.policyFor("DE"), (FreeDomesticPolicy{"zz-1", "DE", {"bank.example"}}));
  // The profile for KZ was dropped because of the capital letter in "A.kz", so the default policy
  // serves that country as well.
  EXPECT_EQ(both.policyFor("KZ"), (FreeDomesticPolicy{"zz-1", "KZ", {"bank.example"}}));
  // A malformed code gets nothing even though a default policy exists; it is not put in capitals
  // first.
  EXPECT_EQ(both.policyFor("de"), std::nullopt);
  EXPECT_EQ(both.policyFor("DEU"), std::nullopt);
  EXPECT_EQ(both.policyFor(""), std::nullopt);
  const FreeVpnCapabilities onlyOwn = caps(std::string("{\"domestic_profiles\": [") + kProfile + "]}");
  EXPECT_EQ(onlyOwn.policyFor("DE"), std::nullopt);
}

// With a default policy any country can be served, so the list grows beyond the countries that
// have their own.
TEST(FreeVpnCapabilitiesTest, HomeCountriesOffered) {
  const std::string profiles = R"("domestic_profiles": [{"rules_version": "1", "country_code": "RU", "domains": []},
      {"rules_version": "1", "country_code": "KZ", "domains": []}], "recommended_country_code": "BR")";
  // The recommended country leads, the countries with their own policies follow in reply order,
  // and a fixed set comes last. RU and KZ appear just once.
  EXPECT_EQ(caps("{" + profiles + R"(, "default_domestic_profile": {"rules_version": "1", "domains": []}})").directCountryCodes(),
            (std::vector<std::string>{"BR", "RU", "KZ", "BY", "UA", "UZ", "GE", "AM", "AZ", "TR", "DE", "NL", "FI", "FR",
                                      "GB", "US", "CY", "IL", "AE"}));
  EXPECT_EQ(caps("{" + profiles + "}").directCountryCodes(), (std::vector<std::string>{"RU", "KZ"}))
      << "without a default policy the recommendation is ignored";
  // Without a default policy, repeats are not removed.
  EXPECT_EQ(caps(R"({"domestic_profiles": [{"rules_version": "1", "country_code": "DE", "domains": []},
      {"rules_version": "2", "country_code": "DE", "domains": []}]})").directCountryCodes(),
            (std::vector<std::string>{"DE", "DE"}))
      << "the policies' codes as they come";
}

// The order is the requested language, then English, then none. What matters for the fallback is
// whether the language is present, not whether its text is usable.
TEST(FreeVpnCapabilitiesTest, MessageForAReasonAndLanguage) {
  const FreeVpnCapabilities read = caps(R"({"messages": {"free_paused": {"en": "Paused", "de": "  ", "ru": "Пауза"}}})");
  EXPECT_EQ(read.messageFor("free_paused", "ru"), "Пауза");
  EXPECT_EQ(read.messageFor("free_paused", "fr"), "Paused") << "no text for the language: English";
  // The blank German text survives reading, as only values that are not texts are removed there;
  // it then blocks the English one.
  EXPECT_EQ(read.messageFor("free_paused", "de"), std::nullopt) << "a blank text does not fall back";
  EXPECT_EQ(read.messageFor("free_busy", "en"), std::nullopt);
  // Without an English text, a different language is not offered in its place.
  EXPECT_EQ(caps(R"({"messages": {"free_paused": {"ru": "Пауза"}}})").messageFor("free_paused", "fr"), std::nullopt);
}

}  // namespace
}  // namespace korvel::app
