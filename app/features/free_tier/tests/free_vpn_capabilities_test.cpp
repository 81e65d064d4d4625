/*
 * Checks how backend JSON becomes limits and capabilities, and which text a block then shows.
 * Limits are read on their own first, then as part of the capabilities, whose availability depends
 * on them. The last test feeds such capabilities to describeBlocked with a small English table, so
 * the backend's texts and the app's can be told apart.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/features/free_tier/free_vpn_capabilities.h"
#include "app/features/free_tier/free_vpn_error.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

FreeVpnCapabilities caps(const std::string& text) { return FreeVpnCapabilities::fromJson(json::Json::parse(text)); }
std::optional<FreeVpnLimits> limits(const std::string& text) { return FreeVpnLimits::fromJson(json::Json::parse(text)); }

// A domestic profile that makes capabilities ready; its empty domain list is acceptable.
constexpr const char* kProfile = R"({"rules_version": "3", "country_code": "RU", "domains": []})";

TEST(FreeVpnLimitsTest, ReadsTheFieldsAndDefaults) {
  const auto l = limits(
      R"({"max_clients": 3, "rate_mbps": 25, "period_days": 14, "free_days_left": -2, "free_unlocked_by_paid": true})");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->maxClients, 3);
  EXPECT_EQ(l->rateMbps, 25);
  EXPECT_EQ(l->devices, 1);
  EXPECT_EQ(l->periodDays, 14);
  // A negative count is kept as sent, not raised to 0.
  EXPECT_EQ(l->freeDaysLeft, -2);
  EXPECT_TRUE(l->freeUnlockedByPaid);
  // Absent, 0 and the string "7" all give 30 days: a bad period is replaced, unlike the members
  // below that void the whole limits.
  for (const char* period : {R"({"max_clients": 1, "rate_mbps": 1})", R"({"max_clients": 1, "rate_mbps": 1, "period_days": 0})",
                             R"({"max_clients": 1, "rate_mbps": 1, "period_days": "7"})"}) {
    ASSERT_TRUE(limits(period)) << period;
    EXPECT_EQ(limits(period)->periodDays, 30) << period;
  }
}

TEST(FreeVpnLimitsTest, RequiredMembersMustBePositiveIntegers) {
  // The "devices" row shows that an optional member can also void the limits: left out it is 1,
  // but sent as 0 nothing is read. 1.5 and "2" fail because neither is a JSON integer.
  for (const char* bad : {R"({})", R"({"max_clients": 0, "rate_mbps": 5})", R"({"max_clients": 2, "rate_mbps": 1.5})",
                          R"({"max_clients": "2", "rate_mbps": 5})", R"({"max_clients": 2, "rate_mbps": 5, "devices": 0})",
                          "[]"}) {
    EXPECT_FALSE(limits(bad)) << bad;
  }
}

struct ReadyCase {
  const char* name;
  std::string json;
  bool available;
  bool ready;
};

// The available member is more than the backend's flag: it needs the literal true, readable limits
// and, when a protocol list is sent, nothing in it but korvel-draxo. An empty list refuses, a
// missing one does not. ready() further needs a usable policy, and a default one alone is enough.
TEST(FreeVpnCapabilitiesTest, AvailableAndReady) {
  const std::string lim = R"("limits": {"max_clients": 2, "rate_mbps": 5})";
  const ReadyCase cases[] = {
      {"complete", "{\"available\": true, " + lim + ", \"domestic_profiles\": [" + kProfile + "]}", true, true},
      {"default policy only", "{\"available\": true, " + lim + R"(, "default_domestic_profile": {"rules_version": "1"}})", true, true},
      {"no policy", "{\"available\": true, " + lim + "}", true, false},
      {"invalid policy", "{\"available\": true, " + lim + R"(, "domestic_profiles": [{"rules_version": "1", "country_code": "ru"}]})", true, false},
      {"no limits", std::string("{\"available\": true, \"domestic_profiles\": [") + kProfile + "]}", false, false},
      {"not exactly true", "{\"available\": \"yes\", " + lim + "}", false, false},
      {"draxo only", "{\"available\": true, " + lim + R"(, "allowed_protocols": ["korvel-draxo"], "domestic_profiles": [)" + kProfile + "]}", true, true},
      {"another protocol", "{\"available\": true, " + lim + R"(, "allowed_protocols": ["korvel-draxo", "wireguard"]})", false, false},
      {"no protocol", "{\"available\": true, " + lim + R"(, "allowed_protocols": []})", false, false},
  };
  for (const ReadyCase& c : cases) {
    const FreeVpnCapabilities read = caps(c.json);
    EXPECT_EQ(read.available, c.available) << c.name;
    EXPECT_EQ(read.ready(), c.ready) << c.name;
  }
  // A numeric reason is kept as its text, and null reads as no reason.
  EXPECT_EQ(caps(R"({"blocked_reason": 503})").blockedReason, "503");
  EXPECT_EQ(caps(R"({"blocked_reason": null})").blockedReason, "");
}

class DescribeBlockedTest : public ::testing::Test {
 protected:
  // The language's own table is empty, so app texts are English for "de" and "fr" too; the
  // language only steers the choice among the backend's texts.
  toolkit::l10n::Localizations texts(const std::string& language) {
    return toolkit::l10n::Localizations(
        toolkit::l10n::Locale(language), toolkit::l10n::Translations(), toolkit::l10n::Locale("en"),
        toolkit::l10n::Translations::parse(
            R"({"free_error_free_unavailable": "Unavailable", "free_error_free_paused": "Paused",
                "linux_daemon_not_running": "No daemon"})"));
  }
};

TEST_F(DescribeBlockedTest, ChoosesTheTextForTheReason) {
  const auto en = texts("en");
  EXPECT_EQ(FreeVpnError::describeBlocked(std::nullopt, en), "Unavailable");
  EXPECT_EQ(FreeVpnError::describeBlocked(caps("{}"), en), "Unavailable");
  // A listed reason keeps its own text even when the backend sends one.
  EXPECT_EQ(FreeVpnError::describeBlocked(
                caps(R"({"blocked_reason": "free_paused", "messages": {"free_paused": {"en": "Server text"}}})"), en),
            "Paused");
  EXPECT_EQ(FreeVpnError::describeBlocked(caps(R"({"blocked_reason": "linux_daemon_not_running"})"), en), "No daemon");
  // Any other reason shows the backend's text in the language shown, else its English one.
  const auto withMessages = caps(
      R"({"blocked_reason": "free_period_expired", "messages": {"free_period_expired": {"en": "Ended", "de": "Vorbei"}}})");
  // This reason is not a listed one, so the backend's text is used: "de" finds "Vorbei", while
  // "fr" has no entry and gets the English "Ended".
  EXPECT_EQ(FreeVpnError::describeBlocked(withMessages, en), "Ended");
  EXPECT_EQ(FreeVpnError::describeBlocked(withMessages, texts("de")), "Vorbei");
  EXPECT_EQ(FreeVpnError::describeBlocked(withMessages, texts("fr")), "Ended");
  // Neither listed nor given a text, so the general one remains.
  EXPECT_EQ(FreeVpnError::describeBlocked(caps(R"({"blocked_reason": "maintenance"})"), en), "Unavailable");
}

}  // namespace
}  // namespace korvel::app
