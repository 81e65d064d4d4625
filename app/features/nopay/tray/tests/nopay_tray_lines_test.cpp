/*
 * Checks the tray lines at both entry points: hand-made tray views for the rounding and fallback
 * rules, and full home views for the mapping from stages. Expected texts come from a small
 * translation table defined here, so they do not depend on the app's own wording. The last test
 * covers the shared source slot, which is static and outlives a single test.
 */
#include "app/features/nopay/tray/nopay_tray_lines.h"

#include <gtest/gtest.h>

#include "platform/toolkit/l10n/translations.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using toolkit::l10n::Locale;
using toolkit::l10n::Localizations;
using toolkit::l10n::Translations;

Localizations texts() {
  Translations en = Translations::parse(R"({"row_entry": "Entry: {city}", "tray_status": "Free · {minutes} min left"})");
  return Localizations(Locale("en"), en, Locale("en"), en);
}

NopayTurnOff turnOff() {
  // Completes at once; the tests look only at whether the action is present and do not call it.
  return [] { return toolkit::async::makeReadyFuture(); };
}

TEST(NopayTrayLinesTest, NoLinesUnlessTheStageOwnsTheTunnel) {
  // Running is set as well, to show that it does not count when the stage does not own the tunnel.
  EXPECT_FALSE(nopayTrayLines({.stageOwnsTunnel = false, .running = true, .placeLabel = "Oslo"}, turnOff(), texts()));
}

TEST(NopayTrayLinesTest, RunningAndConnectedShowsMinutesLeftCountedUp) {
  struct Case {
    std::chrono::milliseconds left;
    std::optional<std::string> label;
  };
  // 61 s gives (61000 + 59999) / 60000 = 2 in whole numbers, 60 s gives 1 and 1 s still gives 1.
  // At 999 ms the one-second minimum fails and the label is absent, so "0 min" is not shown.
  for (const Case& c : {Case{61s, "Free · 2 min left"}, Case{60s, "Free · 1 min left"}, Case{1s, "Free · 1 min left"},
                        Case{999ms, std::nullopt}}) {
    auto lines = nopayTrayLines({.stageOwnsTunnel = true, .running = true, .connected = true, .placeLabel = "Oslo",
                                 .entryCity = "Bergen", .left = c.left},
                                turnOff(), texts());
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->statusLabel, c.label) << c.left.count();
    EXPECT_EQ(lines->location, "Oslo \u00B7 Entry: Bergen");
    // nopayTrayLines does not set the protocol, so this pins the default value of the lines type.
    EXPECT_EQ(lines->protocol, "KorvelVPN DRAXO");
    EXPECT_TRUE(lines->turnOff);
  }
}

TEST(NopayTrayLinesTest, NotRunningOffersNoTurnOffAndNoStatus) {
  // Connected with 5 minutes left would give a status if it were running, so the missing status
  // comes from that flag alone. The empty place and absent city exercise the lone entry row and
  // the country fallback.
  auto lines = nopayTrayLines({.stageOwnsTunnel = true, .running = false, .connected = true, .placeLabel = "",
                               .entryCountry = "Norway", .left = 5min},
                              turnOff(), texts());
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->location, "Entry: Norway");
  EXPECT_FALSE(lines->statusLabel);
  EXPECT_FALSE(lines->turnOff);
}

// The tray lines straight from the engine's home view, stage by stage.
TEST(NopayTrayLinesTest, FromTheHomeViewByStage) {
  NopayHomeView running;
  running.stage = NopayHomeStage::running;
  running.look = NopayTunnelLook::connected;
  running.remainingSeconds = 61;
  running.exit = NopayPlace{.country = "NO", .countryName = "Norway", .cityName = "Oslo"};
  // No city on purpose, so the entry row has to use the country.
  running.entry = NopayPlace{.country = "KZ", .countryName = "Kazakhstan"};
  // The variants copy the running view and change one field, so a differing result points to that
  // field.
  NopayHomeView connecting = running;
  connecting.look = NopayTunnelLook::connecting;
  NopayHomeView ended = running;
  // Zero seconds is a known remainder, but it is below the one-second minimum for a status.
  ended.remainingSeconds = 0;
  NopayHomeView picking;
  picking.stage = NopayHomeStage::picking;
  NopayHomeView vpnOff = running;
  vpnOff.stage = NopayHomeStage::vpnOff;
  struct Case {
    const char* name;
    NopayHomeView view;
    bool lines;
    std::string location;
    std::optional<std::string> status;
    bool turnOff;
  };
  const Case cases[] = {
      {"running, an entry with only its country", running, true, "Norway \u00B7 Oslo \u00B7 Entry: Kazakhstan",
       "Free \u00B7 2 min left", true},
      {"connecting: no status", connecting, true, "Norway \u00B7 Oslo \u00B7 Entry: Kazakhstan", std::nullopt, true},
      {"no time left: no status", ended, true, "Norway \u00B7 Oslo \u00B7 Entry: Kazakhstan", std::nullopt, true},
      {"picking before any place: an empty line", picking, true, "", std::nullopt, false},
      {"vpn off: no turn-off", vpnOff, true, "Norway \u00B7 Oslo \u00B7 Entry: Kazakhstan", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto lines = nopayTrayLines(c.view, turnOff(), texts());
    // Has to stop the test on a mismatch, because the lines are dereferenced right after.
    ASSERT_EQ(lines.has_value(), c.lines);
    EXPECT_EQ(lines->location, c.location);
    EXPECT_EQ(lines->protocol, "KorvelVPN DRAXO");
    EXPECT_EQ(lines->statusLabel, c.status);
    EXPECT_EQ(static_cast<bool>(lines->turnOff), c.turnOff);
  }
  for (const NopayHomeStage stage : {NopayHomeStage::hidden, NopayHomeStage::offer, NopayHomeStage::failed,
                                     NopayHomeStage::offline, NopayHomeStage::apiDown, NopayHomeStage::returnWindow}) {
    // Keeps the place, the entry and the time left from the running view, so only the stage can be
    // the reason for no lines.
    NopayHomeView v = running;
    v.stage = stage;
    EXPECT_FALSE(nopayTrayLines(v, turnOff(), texts())) << nameOf(stage);
  }
}

TEST(NopayTrayLinesTest, SourceAnswersNoneOnceDetached) {
  NopayTraySource::attach([] { return std::optional<NopayTrayLines>(NopayTrayLines{.location = "Oslo"}); });
  ASSERT_TRUE(NopayTraySource::current());
  // Also clears the static slot, so the source does not carry over into other tests in the same
  // process.
  NopayTraySource::detach();
  EXPECT_FALSE(NopayTraySource::current());
}

}  // namespace
}  // namespace korvel::app
