// The sharing page's card texts from the records alone: the time left on an invitation at
// the hour boundaries, the scope lines, the service names' fallbacks, the speed badges of a
// given share for the page's service or per service, and the speed lines of a received share.

#include "app/pages/settings/sharing/state/sharing_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/widgets/tests/widget_test_support.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using sharing_texts::KeyedText;

// One table serves all the tests: the static is built on the first call and keeps it alive, so
// `*texts()` stays valid after the returned pointer is gone. A test whose text needs another key
// has to add it here.
std::shared_ptr<const toolkit::l10n::Localizations> texts() {
  static const auto t = widget_testing::texts({{"sharing_minutes_short", "min"},
                                               {"sharing_hours_short", "h"},
                                               {"sharing_scope_account_label", "Account"},
                                               {"sharing_scope_service_label", "VPN {location}"},
                                               {"speed_limit_mode_unlimited", "Unlimited"},
                                               {"speed_limit_owner_limited", "Limited: {value}"},
                                               {"speed_unit", "Mbit/s"}});
  return t;
}

// Builds the services through `fromJson`, as parsed data would be. An empty location is passed as
// an empty string and not left out, which is what the name fallback below relies on.
ActiveServiceList owned(std::initializer_list<std::pair<const char*, const char*>> services) {
  ActiveServiceList list;
  for (const auto& [id, location] : services) list.push_back(ActiveService::fromJson({{"id", id}, {"location", location}}));
  return list;
}

TEST(SharingTexts, TheTimeLeftOnAnInvitation) {
  // A fixed instant, 20000 whole days after the epoch, is passed in as the present, so no clock is
  // read and the boundaries are hit exactly.
  const time::MicroTime now = time::MicroTime(std::chrono::hours(24 * 20000));
  struct Case {
    std::optional<std::chrono::microseconds> left;
    std::string text;
  };
  // A missing date gives a dash. Below zero the text is a bare "0", while exactly zero still
  // counts as time left and reads "0 min". Minutes round down, so 59 min 59 s gives "59 min"; from
  // 60 minutes the unit is hours, and 30 h is not split into days.
  for (const Case& c : {Case{std::nullopt, "\u2014"}, Case{-1s, "0"}, Case{59min + 59s, "59 min"}, Case{1h, "1 h"},
                        Case{30h, "30 h"}, Case{0s, "0 min"}}) {
    // The offset is added only when there is one, so the first case reaches the function as a
    // missing date and not as `now`.
    const std::optional<time::MicroTime> at = c.left ? std::optional<time::MicroTime>(now + *c.left) : std::nullopt;
    EXPECT_EQ(sharing_texts::remainingText(*texts(), at, now), c.text);
  }
}

TEST(SharingTexts, ScopeLinesAndServiceNames) {
  EXPECT_EQ(sharing_texts::scopeLabel(*texts(), ShareScope::account, "Oslo"), "Account");
  EXPECT_EQ(sharing_texts::scopeLabel(*texts(), ShareScope::service, "Oslo"), "VPN Oslo");
  // An empty location is replaced by a dash before it goes into the "VPN {location}" template, so
  // the label never ends in a blank.
  EXPECT_EQ(sharing_texts::scopeLabel(*texts(), ShareScope::service, ""), "VPN \u2014");

  OutgoingShare share = OutgoingShare::fromJson({{"id", 7}, {"service", {{"id", "9"}, {"location", "Riga"}}}});
  // Service 9 is deliberately absent from the owned list and service 2 has no location, so each
  // lookup below ends at a different source: the owned list, the share, then the id.
  const ActiveServiceList services = owned({{"1", "Oslo"}, {"2", ""}});
  EXPECT_EQ(sharing_texts::outgoingServiceName("1", share, services), "Oslo");
  EXPECT_EQ(sharing_texts::outgoingServiceName("9", share, services), "Riga") << "the share's own location";
  EXPECT_EQ(sharing_texts::outgoingServiceName("2", share, services), "VPN #2") << "an own service without a location";

  // Service 6 is listed without a location and service 8 is not listed at all; both must end at
  // the same "VPN #id" form.
  IncomingShare received = IncomingShare::fromJson({{"id", 3}, {"services", {{{"id", "5"}, {"location", "Lima"}}, {{"id", "6"}}}}});
  EXPECT_EQ(sharing_texts::incomingServiceName(received, "5"), "Lima");
  EXPECT_EQ(sharing_texts::incomingServiceName(received, "6"), "VPN #6");
  EXPECT_EQ(sharing_texts::incomingServiceName(received, "8"), "VPN #8");
}

TEST(SharingTexts, DatesReadWithABlankOrATAndAZoneOrNone) {
  const auto z = sharing_texts::shareDate("2026-03-05T10:20:00Z");
  // An assertion that stops the test, because the next line compares with `z`: two failed parses
  // would be equal and pass.
  ASSERT_TRUE(z);
  EXPECT_EQ(sharing_texts::shareDate("2026-03-05 10:20:00Z"), z);
  // Without a zone only the parse is checked; the instant it yields is left open here.
  EXPECT_TRUE(sharing_texts::shareDate("2026-03-05 10:20"));
  EXPECT_FALSE(sharing_texts::shareDate("soon"));
  EXPECT_FALSE(sharing_texts::shareDate(""));
}

TEST(SharingTexts, SpeedBadgesOfAGivenShare) {
  const ActiveServiceList services = owned({{"1", "Oslo"}, {"2", "Rome"}});
  // An account share limited on service 1 (5 Mbit/s down only), not on service 2.
  const OutgoingShare perService = OutgoingShare::fromJson(
      {{"id", 7}, {"scope", "account"}, {"speed_limits", {{"1", {{"download_kbps", 5000}}}}}});
  // With no page service the badge must say which service it means, so the name leads the text and
  // the service id ends the key: share 7, service 1 gives "7-1".
  EXPECT_EQ(sharing_texts::outgoingSpeedBadges(*texts(), perService, std::nullopt, services),
            (std::vector<KeyedText>{{"sharing-speed-badge-7-1", "Oslo \u00B7 \u2193 5 Mbit/s"}}))
      << "a page without a service: one badge per limited service";
  EXPECT_TRUE(sharing_texts::outgoingSpeedBadges(*texts(), perService, std::string("2"), services).empty())
      << "the page's service has no entry: unlimited, no badge";
  // With the page's service given, both the name and the id suffix drop out, since one badge at
  // most is left.
  EXPECT_EQ(sharing_texts::outgoingSpeedBadges(*texts(), perService, std::string("1"), services),
            (std::vector<KeyedText>{{"sharing-speed-badge-7", "\u2193 5 Mbit/s"}}));

  // A share without a per-service map uses its own limit. The kbps values are divided by 1000, so
  // 8000 and 1500 read 8 and 1.5, and the unit is written once, after the last value.
  const OutgoingShare whole = OutgoingShare::fromJson({{"id", 8}, {"speed_limit", {{"download_kbps", 8000}, {"upload_kbps", 1500}}}});
  EXPECT_EQ(sharing_texts::outgoingSpeedBadges(*texts(), whole, std::nullopt, services),
            (std::vector<KeyedText>{{"sharing-speed-badge-8", "\u2193 8 \u00B7 \u2191 1.5 Mbit/s"}}));
  // The map is present but empty. Its presence alone switches to per-service limits, so the 8000
  // kbps beside it must not show.
  const OutgoingShare emptyMap = OutgoingShare::fromJson({{"id", 9}, {"speed_limit", {{"download_kbps", 8000}}}, {"speed_limits", json::Json::object()}});
  EXPECT_TRUE(sharing_texts::outgoingSpeedBadges(*texts(), emptyMap, std::nullopt, services).empty());
  EXPECT_EQ(sharing_texts::outgoingSpeedLimitFor(emptyMap, std::string("1")), SpeedLimit{.mode = SpeedLimitMode::unlimited})
      << "per-service limits without the service: unlimited, not the share's own limit";
}

TEST(SharingTexts, SpeedLinesOfAReceivedShare) {
  struct Case {
    const char* name;
    json::Json share;
    std::vector<KeyedText> lines;
  };
  // Three services, so that lines need a name in front; the limits below cover only some ids.
  const json::Json three = {{{"id", "1"}, {"location", "Oslo"}}, {{"id", "2"}, {"location", "Rome"}}, {{"id", "3"}}};
  // Only limited services get a line, so 2 and 3 yield none. Id 9 is limited but not among the
  // share's services, and still gets a line under its fallback name. With a single service the
  // name is dropped from the text, yet the key keeps the service id.
  const std::vector<Case> cases = {
      {"no limit", {{"id", 4}}, {}},
      {"the share's own limit", {{"id", 4}, {"speed_limit", {{"download_kbps", 2000}}}}, {{"sharing-incoming-speed-4", "Limited: \u2193 2 Mbit/s"}}},
      {"an empty per-service map hides the own limit",
       {{"id", 4}, {"speed_limit", {{"download_kbps", 2000}}}, {"speed_limits", json::Json::object()}},
       {}},
      {"two of three services, named",
       {{"id", 4}, {"services", three}, {"speed_limits", {{"1", {{"upload_kbps", 1000}}}, {"9", {{"download_kbps", 3000}}}}}},
       {{"sharing-incoming-speed-4-1", "Oslo: Limited: \u2191 1 Mbit/s"}, {"sharing-incoming-speed-4-9", "VPN #9: Limited: \u2193 3 Mbit/s"}}},
      {"one service, no prefix",
       {{"id", 4}, {"services", {{{"id", "1"}, {"location", "Oslo"}}}}, {"speed_limits", {{"1", {{"upload_kbps", 1000}}}}}},
       {{"sharing-incoming-speed-4-1", "Limited: \u2191 1 Mbit/s"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sharing_texts::incomingSpeedLines(*texts(), IncomingShare::fromJson(c.share)), c.lines) << c.name;
  }
}

}  // namespace
}  // namespace korvel::app
