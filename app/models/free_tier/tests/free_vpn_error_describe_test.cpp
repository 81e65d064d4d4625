// A free-tier refusal: read from a response body, classified, and shown as user text.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_error.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

namespace l10n = toolkit::l10n;

l10n::Localizations texts(const std::string& language = "en") {
  return l10n::Localizations(l10n::Locale(language), l10n::Translations(), l10n::Locale("en"),
                             l10n::Translations::parse(R"({"free_error_free_unavailable": "Unavailable",
                                                          "free_error_free_network": "No network",
                                                          "free_error_free_paused": "Paused",
                                                          "free_error_free_session_other_device": "Other device",
                                                          "linux_daemon_not_running": "No daemon"})"));
}

std::optional<FreeVpnError> body(const std::string& text) { return FreeVpnError::fromBody(json::Json::parse(text)); }
FreeVpnCapabilities caps(const std::string& text) { return FreeVpnCapabilities::fromJson(json::Json::parse(text)); }

TEST(FreeVpnErrorTest, ReadsTheBody) {
  struct Case {
    const char* name;
    const char* json;
    std::optional<FreeVpnError> error;
  } cases[] = {
      {"nested, with the alias and a delay",
       R"({"error": {"code": "free_session_active", "message": "Held elsewhere", "retry_after_s": 30}, "message": "top"})",
       FreeVpnError{"free_session_other_device", "Held elsewhere", 30}},
      {"the nested form wins", R"({"error": {"code": "free_paused"}, "error_code": "free_no_seats", "message": "top"})",
       FreeVpnError{"free_paused", "", std::nullopt}},
      {"an error text reads the top level", R"({"error": "oops", "error_code": "free_no_seats", "message": "Full"})",
       FreeVpnError{"free_no_seats", "Full", std::nullopt}},
      {"code when error_code is null", R"({"error_code": null, "code": "free_paused", "retry_after_s": 5})",
       FreeVpnError{"free_paused", "", std::nullopt}},
      {"an empty nested code", R"({"error": {"code": "", "message": "Odd"}})", FreeVpnError{"", "Odd", std::nullopt}},
      {"a negative delay", R"({"error": {"code": "free_paused", "retry_after_s": -1}})",
       FreeVpnError{"free_paused", "", std::nullopt}},
      {"a fractional delay", R"({"error": {"code": "free_paused", "retry_after_s": 2.5}})",
       FreeVpnError{"free_paused", "", std::nullopt}},
      {"a text delay", R"({"error": {"code": "free_paused", "retry_after_s": "9"}})",
       FreeVpnError{"free_paused", "", std::nullopt}},
      {"an empty top-level code", R"({"code": ""})", std::nullopt},
      {"an error text without codes", R"({"error": "oops"})", std::nullopt},
      {"not an object", R"(["free_paused"])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(body(c.json), c.error) << c.name;
  EXPECT_EQ(FreeVpnError::canonical("free_session_active"), "free_session_other_device");
  EXPECT_EQ(FreeVpnError::canonical("free_anything"), "free_anything");
  std::ostringstream shown;
  shown << FreeVpnError{.reason = "free_paused"};
  EXPECT_EQ(shown.str(), "FreeVpnError(free_paused)");
}

TEST(FreeVpnErrorTest, Classifies) {
  struct Case {
    const char* reason;
    bool signIn, otherDevice, expired, noSeats, notifications, upgrade;
  } cases[] = {
      {"free_sign_in_required", true, false, false, false, false, false},
      {"free_session_other_device", false, true, false, false, false, false},
      {"free_period_expired", false, false, true, false, false, true},
      {"free_no_seats", false, false, false, true, false, true},
      {"free_notifications_required", false, false, false, false, true, true},
      {"free_paused", false, false, false, false, false, true},
      {"free_pool_unavailable", false, false, false, false, false, true},
      {"free_draxo_unavailable", false, false, false, false, false, true},
      {"free_environment_disabled", false, false, false, false, false, true},
      {"free_unavailable", false, false, false, false, false, true},
      {"free_client_outdated", false, false, false, false, false, false},
      {"free_config_changed", false, false, false, false, false, false},
      {"free_network", false, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    const FreeVpnError e{.reason = c.reason};
    EXPECT_EQ(e.needsSignIn(), c.signIn) << c.reason;
    EXPECT_EQ(e.otherDevice(), c.otherDevice) << c.reason;
    EXPECT_EQ(e.periodExpired(), c.expired) << c.reason;
    EXPECT_EQ(e.noSeats(), c.noSeats) << c.reason;
    EXPECT_EQ(e.notificationsRequired(), c.notifications) << c.reason;
    EXPECT_EQ(e.suggestsUpgrade(), c.upgrade) << c.reason;
  }
}

TEST(FreeVpnErrorTest, DescribeListedReasonsThenTheMessageThenTheBackendsTextThenTheGenericText) {
  const FreeVpnCapabilities withText =
      caps(R"({"messages": {"free_network": {"en": "Server network"}, "free_busy": {"en": "Busy now"}}})");
  struct Case {
    const char* name;
    FreeVpnError error;
    std::optional<FreeVpnCapabilities> capabilities;
    std::string text;
  } cases[] = {
      {"a listed reason keeps its own text", {"free_network", "raw", {}}, withText, "No network"},
      {"the other-device alias has its key", *body(R"({"error": {"code": "free_session_active", "message": "m"}})"),
       std::nullopt, "Other device"},
      {"the daemon reason is its own key", {"linux_daemon_not_running", "", {}}, std::nullopt, "No daemon"},
      {"an unlisted reason: the trimmed message first", {"free_busy", "  Try later ", {}}, withText, "Try later"},
      {"no message: the backend's text", {"free_busy", "  ", {}}, withText, "Busy now"},
      {"the period's end shows its message", {"free_period_expired", "Month over", {}}, std::nullopt, "Month over"},
      {"nothing at all", {"free_busy", "", {}}, std::nullopt, "Unavailable"},
      {"an empty reason", {"", "", {}}, withText, "Unavailable"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.describe(c.capabilities, texts()), c.text) << c.name;
}

TEST(FreeVpnErrorTest, DescribeBlocked) {
  const auto en = texts("en");
  EXPECT_EQ(FreeVpnError::describeBlocked(std::nullopt, en), "Unavailable");
  EXPECT_EQ(FreeVpnError::describeBlocked(caps("{}"), en), "Unavailable");
  EXPECT_EQ(FreeVpnError::describeBlocked(
                caps(R"({"blocked_reason": "free_paused", "messages": {"free_paused": {"en": "Server text"}}})"), en),
            "Paused")
      << "a listed reason keeps its own text";
  EXPECT_EQ(FreeVpnError::describeBlocked(caps(R"({"blocked_reason": "linux_daemon_not_running"})"), en), "No daemon");
  const auto withMessages = caps(
      R"({"blocked_reason": "free_period_expired", "messages": {"free_period_expired": {"en": "Ended", "de": "Vorbei"}}})");
  EXPECT_EQ(FreeVpnError::describeBlocked(withMessages, en), "Ended");
  EXPECT_EQ(FreeVpnError::describeBlocked(withMessages, texts("de")), "Vorbei");
  EXPECT_EQ(FreeVpnError::describeBlocked(withMessages, texts("fr")), "Ended");
  EXPECT_EQ(FreeVpnError::describeBlocked(caps(R"({"blocked_reason": "maintenance"})"), en), "Unavailable");
}

}  // namespace
}  // namespace korvel::app
