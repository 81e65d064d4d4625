#include <gtest/gtest.h>

#include <string>

#include "app/features/free_tier/free_vpn_capabilities.h"
#include "app/features/free_tier/free_vpn_error.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

FreeVpnCapabilities caps(const std::string& text) { return FreeVpnCapabilities::fromJson(json::Json::parse(text)); }

TEST(FreeVpnLimitsTest, ReadsTheFieldsAndDefaultsThePeriod) {
  const FreeVpnLimits limits = FreeVpnLimits::fromJson(json::Json::parse(
      R"({"max_clients": 3, "rate_mbps": 2.5, "period_days": 14, "free_days_left": 5, "free_unlocked_by_paid": true})"));
  EXPECT_EQ(limits.maxClients, 3);
  EXPECT_DOUBLE_EQ(limits.rateMbps, 2.5);
  EXPECT_EQ(limits.periodDays, 14);
  EXPECT_EQ(limits.freeDaysLeft, 5);
  EXPECT_TRUE(limits.freeUnlockedByPaid);
  for (const char* period : {R"({})", R"({"period_days": 0})", R"({"period_days": -3})", R"({"period_days": "7"})"}) {
    EXPECT_EQ(FreeVpnLimits::fromJson(json::Json::parse(period)).periodDays, 30) << period;
  }
  EXPECT_FALSE(FreeVpnLimits::fromJson(json::Json::parse(R"({"free_days_left": null})")).freeDaysLeft.has_value());
}

TEST(FreeVpnCapabilitiesTest, ReadyNeedsAvailabilityLimitsAndADomesticProfile) {
  EXPECT_TRUE(caps(R"({"available": true, "limits": {}, "domestic_profile": {"id": "ru"}})").ready());
  EXPECT_FALSE(caps(R"({"available": true, "limits": {}})").ready());
  EXPECT_FALSE(caps(R"({"available": true, "domestic_profile": {}})").ready());
  EXPECT_FALSE(caps(R"({"available": false, "limits": {}, "domestic_profile": {}})").ready());
  EXPECT_FALSE(caps(R"({"available": "yes", "limits": [], "domestic_profile": null})").ready());
  EXPECT_FALSE(caps("[]").ready());
}

class DescribeBlockedTest : public ::testing::Test {
 protected:
  toolkit::l10n::Localizations texts(const std::string& language) {
    return toolkit::l10n::Localizations(
        toolkit::l10n::Locale(language), toolkit::l10n::Translations(), toolkit::l10n::Locale("en"),
        toolkit::l10n::Translations::parse(
            R"({"free_error_free_unavailable": "Unavailable", "free_error_free_period_expired": "Ended"})"));
  }
};

TEST_F(DescribeBlockedTest, ChoosesTheTextForTheReason) {
  const auto en = texts("en");
  EXPECT_EQ(FreeVpnError::describeBlocked(caps("{}"), en), "Unavailable");
  EXPECT_EQ(FreeVpnError::describeBlocked(caps(R"({"blocked_reason": ""})"), en), "Unavailable");
  // A known reason keeps its own text even when the backend sends one.
  EXPECT_EQ(FreeVpnError::describeBlocked(
                caps(R"({"blocked_reason": "free_period_expired", "blocked_message": {"en": "Server text"}})"), en),
            "Ended");
  // An unknown reason shows the backend's text in the language shown, else its plain one.
  const auto withMessages =
      caps(R"({"blocked_reason": "maintenance", "blocked_message": {"en": "Back soon", "de": "Bald zurück"}})");
  EXPECT_EQ(FreeVpnError::describeBlocked(withMessages, en), "Back soon");
  EXPECT_EQ(FreeVpnError::describeBlocked(withMessages, texts("de")), "Bald zurück");
  EXPECT_EQ(FreeVpnError::describeBlocked(caps(R"({"blocked_reason": "maintenance", "blocked_message": "Later"})"),
                                          texts("fr")),
            "Later");
  EXPECT_EQ(FreeVpnError::describeBlocked(caps(R"({"blocked_reason": "maintenance"})"), en), "Unavailable");
}

}  // namespace
}  // namespace korvel::app
