// The text shown for a free-tier error after a failed connect.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/features/free_tier/free_vpn_capabilities.h"
#include "app/features/free_tier/free_vpn_error.h"
#include "lib/json/reader.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

TEST(FreeVpnErrorDescribeTest, ListedReasonsThenTheBackendsTextThenTheErrorsOwnMessage) {
  const toolkit::l10n::Localizations en(
      toolkit::l10n::Locale("en"), toolkit::l10n::Translations(), toolkit::l10n::Locale("en"),
      toolkit::l10n::Translations::parse(R"({"free_error_free_unavailable": "Unavailable",
                                             "free_error_free_network": "No network"})"));
  // No blocked reason is set here: the reason comes from the error, and describe puts it into a
  // copy before it asks describeBlocked.
  const FreeVpnCapabilities withText = FreeVpnCapabilities::fromJson(
      json::parse(R"({"messages": {"free_network": {"en": "Server network"}, "free_busy": {"en": "Busy now"}}})").value());
  struct Case {
    std::string name;
    FreeVpnError error;
    std::optional<FreeVpnCapabilities> capabilities;
    std::string text;
  };
  // For free_network three texts compete, "No network", "Server network" and "raw", and the listed
  // reason's own one wins. For free_busy the backend's "Busy now" beats "raw"; without
  // capabilities the error's message is used, and with that empty too "Unavailable" is left.
  const std::vector<Case> cases = {
      {"a listed reason keeps its own text", {"free_network", "raw", {}}, withText, "No network"},
      {"an unlisted reason: the backend's text", {"free_busy", "raw", {}}, withText, "Busy now"},
      {"no backend text: the error's message", {"free_busy", "Try later", {}}, std::nullopt, "Try later"},
      {"nothing at all", {"free_busy", "", {}}, std::nullopt, "Unavailable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.describe(c.capabilities, en), c.text);
  }
}

}  // namespace
}  // namespace korvel::app
