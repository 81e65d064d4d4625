// The settings page's value labels and its load generations: the texts the pills and the
// about entry show for each stored value, and which load may still write its result.

#include "app/pages/settings_page/labels/settings_labels.h"

#include <gtest/gtest.h>

#include <string>

#include "app/pages/settings_page/loaders/load_generation.h"
#include "app/widgets/tests/widget_test_support.h"

namespace korvel::app {
namespace {

// The table holds just the four keys these tests look up, so the expected strings do not depend on
// the shipped translations. The label functions fill the placeholders: a count of 2 turns "{count}
// active" into "2 active".
std::shared_ptr<const toolkit::l10n::Localizations> labelTexts() {
  return widget_testing::texts({{"about_app_subtitle", "About"},
                                {"about_app_subtitle_version", "Version {version}"},
                                {"settings_badge_subscriptions", "Plans"},
                                {"settings_badge_active_vpns", "{count} active"}});
}

TEST(SettingsLabelsTest, ModeLabelsAreFixedAndOnlyAutoIsNotHighlighted) {
  struct Case {
    std::string mode;
    std::string label;
    bool highlighted;
  };
  // The last two rows show that label and highlight are decided separately. A value other than
  // "d1" or "d2" falls back to the "Auto" label, but only the exact string "auto" goes without the
  // highlight, so "D2" and "" read "Auto" and are highlighted.
  for (const Case& c : {Case{"d1", "DRAXO 1", true}, Case{"d2", "DRAXO 2", true}, Case{"auto", "Auto", false},
                        Case{"D2", "Auto", true}, Case{"", "Auto", true}}) {
    EXPECT_EQ(draxoModeBadgeLabel(c.mode), c.label) << c.mode;
    EXPECT_EQ(draxoModeHighlighted(c.mode), c.highlighted) << c.mode;
  }
}

TEST(SettingsLabelsTest, LanguageLabelIsTheOwnNameOfAnAppLanguageElseTheCodeInCapitals) {
  struct Case {
    std::string code;
    std::string label;
  };
  // "iw" and "in" are the old codes of Hebrew and Indonesian and are mapped to the current ones
  // first: "iw" comes out as "HE", "in" as the language's own name. "ZH" shows that the case of
  // the code does not matter.
  for (const Case& c : {Case{"en", "English"}, Case{"ar", "العربية"}, Case{"ja", "JA"}, Case{"iw", "HE"},
                        Case{"in", "Bahasa Indonesia"}, Case{"ZH", "中文"}}) {
    EXPECT_EQ(currentLanguageLabel(c.code), c.label) << c.code;
  }
}

TEST(SettingsLabelsTest, AboutSubtitleAndVersionBadgeFollowTheClientVersion) {
  struct Case {
    std::string version;
    std::string subtitle;
    std::string badge;
  };
  const auto texts = labelTexts();
  // Only a plus sign with text on both sides splits off a build number, so "1.4.2+" and "+310"
  // stay whole in the subtitle. In " 1.4.2 +7" the outer blank goes but the one before the plus
  // stays, hence two blanks before "(7)"; the badge drops both.
  for (const Case& c : {Case{"1.4.2+310", "Version 1.4.2 (310)", "v1.4.2"}, Case{"1.4.2", "Version 1.4.2", "v1.4.2"},
                        Case{"", "About", ""}, Case{"1.4.2+", "Version 1.4.2+", "v1.4.2"},
                        Case{" 1.4.2 +7", "Version 1.4.2  (7)", "v1.4.2"}, Case{"+310", "Version +310", ""}}) {
    EXPECT_EQ(aboutAppSubtitle(*texts, c.version), c.subtitle) << c.version;
    EXPECT_EQ(aboutAppVersionBadge(c.version), c.badge) << c.version;
  }
}

TEST(SettingsLabelsTest, SubscriptionsPillCountsFromTwoCachedServices) {
  const auto texts = labelTexts();
  EXPECT_EQ(subscriptionsBadgeLabel(*texts, 0), "Plans");
  EXPECT_EQ(subscriptionsBadgeLabel(*texts, 1), "Plans");
  EXPECT_EQ(subscriptionsBadgeLabel(*texts, 2), "2 active");
  EXPECT_EQ(subscriptionsBadgeLabel(*texts, 7), "7 active");
}

TEST(SettingsLoadGenerationTest, OnlyTheNewestLoadForTheSameAccountIsCurrent) {
  int loads = 0;
  // The counter is passed by reference and moves on with each begin, which is what makes `first`
  // stale once `second` has begun for the same account revision 4.
  const LoadGeneration first = LoadGeneration::begin(loads, 4);
  EXPECT_TRUE(first.isCurrent(loads, 4));
  EXPECT_FALSE(first.isCurrent(loads, 5)) << "an account switch drops the answer";
  const LoadGeneration second = LoadGeneration::begin(loads, 4);
  EXPECT_FALSE(first.isCurrent(loads, 4)) << "a newer load supersedes it";
  EXPECT_TRUE(second.isCurrent(loads, 4));
  ++loads;  // an account change counts a load without starting one
  EXPECT_FALSE(second.isCurrent(loads, 4));
}

}  // namespace
}  // namespace korvel::app
