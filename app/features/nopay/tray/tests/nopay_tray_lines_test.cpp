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
  return [] { return toolkit::async::makeReadyFuture(); };
}

TEST(NopayTrayLinesTest, NoLinesUnlessTheStageOwnsTheTunnel) {
  EXPECT_FALSE(nopayTrayLines({.stageOwnsTunnel = false, .running = true, .placeLabel = "Oslo"}, turnOff(), texts()));
}

TEST(NopayTrayLinesTest, RunningAndConnectedShowsMinutesLeftCountedUp) {
  struct Case {
    std::chrono::milliseconds left;
    std::optional<std::string> label;
  };
  for (const Case& c : {Case{61s, "Free · 2 min left"}, Case{60s, "Free · 1 min left"}, Case{1s, "Free · 1 min left"},
                        Case{999ms, std::nullopt}}) {
    auto lines = nopayTrayLines({.stageOwnsTunnel = true, .running = true, .connected = true, .placeLabel = "Oslo",
                                 .entryCity = "Bergen", .left = c.left},
                                turnOff(), texts());
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->statusLabel, c.label) << c.left.count();
    EXPECT_EQ(lines->location, "Oslo \u00B7 Entry: Bergen");
    EXPECT_EQ(lines->protocol, "KorvelVPN DRAXO");
    EXPECT_TRUE(lines->turnOff);
  }
}

TEST(NopayTrayLinesTest, NotRunningOffersNoTurnOffAndNoStatus) {
  auto lines = nopayTrayLines({.stageOwnsTunnel = true, .running = false, .connected = true, .placeLabel = "",
                               .entryCountry = "Norway", .left = 5min},
                              turnOff(), texts());
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->location, "Entry: Norway");
  EXPECT_FALSE(lines->statusLabel);
  EXPECT_FALSE(lines->turnOff);
}

TEST(NopayTrayLinesTest, SourceAnswersNoneOnceDetached) {
  NopayTraySource::attach([] { return std::optional<NopayTrayLines>(NopayTrayLines{.location = "Oslo"}); });
  ASSERT_TRUE(NopayTraySource::current());
  NopayTraySource::detach();
  EXPECT_FALSE(NopayTraySource::current());
}

}  // namespace
}  // namespace korvel::app
