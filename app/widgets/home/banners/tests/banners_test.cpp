/*
 * Checks the home screen's banners from the version rules up to the live widgets. The first groups
 * call plain functions with no widget tree: version parsing and comparison, the rule by which a
 * stored dismissal covers an offer, and the choice of whether an updater state is shown. The
 * fixture then mounts real widgets in a tester and drives the update banner by writing states into
 * the AppUpdateFlow singleton and pumping a frame. That singleton, the preferences, the server
 * switch and the TV flag are shared by the process, so the fixture resets them around the tests.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/services/preferences/preferences.h"
#include "app/services/update/update_available_banner.h"
#include "app/services/update/update_state.h"
#include "app/utils/navigation/tv_device.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/home/banners/home_notices.h"
#include "app/widgets/home/banners/location_views.h"
#include "app/widgets/home/banners/update_banner.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/badges.h"
#include "lib/log/capture.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Gives a state that carries an offer, since an available phase without one is hidden. The trigger
// defaults to automatic, the case in which the server switch and dismissals count; pass menu to
// get past both.
UpdateState offerState(UpdatePhase phase, std::string version, UpdateCheckOrigin trigger = UpdateCheckOrigin::automatic) {
  return UpdateState{.phase = phase, .offer = UpdateOffer{.version = std::move(version)}, .trigger = trigger};
}

TEST(AppVersion, ParsesOptionalPartsAndComparesMarketingThenBuild) {
  // Outer spaces and a leading v are dropped and a missing patch reads as 0, so this text becomes
  // 1.4.0 build 10.
  const std::optional<AppVersion> v = AppVersion::tryParse(" v1.4+10 ");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->major, 1);
  EXPECT_EQ(v->minor, 4);
  EXPECT_EQ(v->patch, 0);
  EXPECT_EQ(v->build, 10);
  // A fourth number, a part that is not a number and an empty text give nullopt, not a partly
  // filled version.
  EXPECT_FALSE(AppVersion::tryParse("1.4.0.1"));
  EXPECT_FALSE(AppVersion::tryParse("1.x"));
  EXPECT_FALSE(AppVersion::tryParse(""));
  // Builds decide only when both sides have one: 10 sorts before 12, yet 1.4.0 without a build
  // equals 1.4.0+12.
  EXPECT_LT(AppVersion::compareFull(*AppVersion::tryParse("1.4.0+10"), *AppVersion::tryParse("1.4.0+12")), 0);
  EXPECT_EQ(AppVersion::compareFull(*AppVersion::tryParse("1.4.0"), *AppVersion::tryParse("1.4.0+12")), 0);
}

struct CoverCase {
  const char* offered;
  bool covered;
};

class DismissalCoverTest : public ::testing::TestWithParam<CoverCase> {};

// A dismissal of 1.4.0 build 10 hides older offers and the same version without a build.
TEST_P(DismissalCoverTest, HidesOffersNotNewerThanTheDismissedOne) {
  EXPECT_EQ(dismissalCovers("1.4.0+10", GetParam().offered), GetParam().covered) << GetParam().offered;
}

// Build 12 against 10 is newer enough to bring the offer back. An offer that does not parse counts
// as not covered, so the comparison does not hide it.
INSTANTIATE_TEST_SUITE_P(Versions, DismissalCoverTest,
                         ::testing::Values(CoverCase{"1.4.0", true}, CoverCase{"1.3.9", true}, CoverCase{"1.4.0+10", true},
                                           CoverCase{"1.4.0+12", false}, CoverCase{"1.4.1", false},
                                           CoverCase{"garbage", false}));

// One row of the visibility table. The name becomes part of the test's name, where GoogleTest
// takes only letters, digits and underscores and needs each one to be unique.
struct VisibleCase {
  const char* name;
  UpdateState state;
  bool serverEnabled;
  bool visible;
};

class BannerVisibilityTest : public ::testing::TestWithParam<VisibleCase> {};

TEST_P(BannerVisibilityTest, FollowsThePhaseTheTriggerAndTheSwitch) {
  const VisibleCase& c = GetParam();
  // A fresh memory holds no dismissed version and no closed step, so the result rests on the state
  // and the switch alone.
  EXPECT_EQ(UpdateBannerMemory{}.visible(c.state, c.serverEnabled), c.visible);
}

// Several rows differ from a neighbour in one input. With the switch off, the same 2.0.0 offer is
// hidden after an automatic check and shown after a menu check; a failed check without the menu
// trigger is hidden, while a failed download is shown.
INSTANTIATE_TEST_SUITE_P(
    States, BannerVisibilityTest,
    ::testing::Values(
        VisibleCase{"idle", UpdateState{}, true, false},
        VisibleCase{"checking_auto", UpdateState{.phase = UpdatePhase::checking}, true, false},
        VisibleCase{"checking_menu", UpdateState{.phase = UpdatePhase::checking, .trigger = UpdateCheckOrigin::menu}, false, true},
        VisibleCase{"uptodate_menu", UpdateState{.phase = UpdatePhase::upToDate, .trigger = UpdateCheckOrigin::menu}, false, true},
        VisibleCase{"available_auto", offerState(UpdatePhase::available, "2.0.0"), true, true},
        VisibleCase{"available_switch_off", offerState(UpdatePhase::available, "2.0.0"), false, false},
        VisibleCase{"available_menu_switch_off", offerState(UpdatePhase::available, "2.0.0", UpdateCheckOrigin::menu), false, true},
        VisibleCase{"available_no_offer", UpdateState{.phase = UpdatePhase::available}, true, false},
        VisibleCase{"installing", UpdateState{.phase = UpdatePhase::installing}, true, true},
        VisibleCase{"failed_check_auto", UpdateState{.phase = UpdatePhase::failed, .failedStep = "check"}, true, false},
        VisibleCase{"failed_check_menu",
                    UpdateState{.phase = UpdatePhase::failed, .trigger = UpdateCheckOrigin::menu, .failedStep = "check"}, true, true},
        VisibleCase{"failed_download", UpdateState{.phase = UpdatePhase::failed, .failedStep = "download"}, true, true}),
    [](const ::testing::TestParamInfo<VisibleCase>& info) { return std::string(info.param.name); });

TEST(BannerMemory, ADismissedVersionAndAClosedStepHideWhatTheyCover) {
  UpdateBannerMemory memory;
  memory.dismissedVersions.insert("1.4.0+10");
  // 1.3.9 is not in the set itself; it is hidden because the stored 1.4.0+10 is newer.
  EXPECT_FALSE(memory.visible(offerState(UpdatePhase::available, "1.3.9"), true));
  EXPECT_TRUE(memory.visible(offerState(UpdatePhase::available, "1.4.1"), true));
  // A menu check ignores dismissals; a closed step hides only that step.
  EXPECT_TRUE(memory.visible(offerState(UpdatePhase::available, "1.3.9", UpdateCheckOrigin::menu), true));
  // A step key joins the phase and the offered version with a bar, with null in place of a missing
  // offer. The failed download below carries no offer, so its key matches; installing is another
  // phase and stays visible.
  memory.closedStepKey = "failed|null";
  EXPECT_FALSE(memory.visible(UpdateState{.phase = UpdatePhase::failed, .failedStep = "download"}, true));
  EXPECT_TRUE(memory.visible(UpdateState{.phase = UpdatePhase::installing}, true));
  EXPECT_EQ(offerState(UpdatePhase::ready, "2.1.0").stepKey(), "ready|2.1.0");
}

// Mounts widgets on the tester's executor with the updater, storage and switch in a known state. A
// test shows a view, writes a state or taps, and pumps before it looks at the tree, because a
// rebuild needs a frame.
class BannersViewTest : public ::testing::Test {
 protected:
  BannersViewTest() {
    Preferences::setStorage(nullptr);
    // The flow has to start idle and unchecked, or the banner would not ask for a check when it
    // mounts.
    AppUpdateFlow::instance().reset();
    UpdateAvailableBanner::serverEnabled().setValue(true);
  }
  ~BannersViewTest() override {
    // Replacing the tree disposes a mounted banner, which drops its listeners, before the flow is
    // reset. In the other order the reset could still reach a live banner.
    tester.pumpWidget(ui::SizedBox::create({}));
    AppUpdateFlow::instance().reset();
    // The TV flag set by one test would otherwise carry over into the next.
    TvDeviceTesting::reset();
    Preferences::setStorage(nullptr);
  }
  void show(ui::WidgetPtr view, const std::string& language = "en") {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"update_available_title", "Version {version} is available"},
                                                 {"update_up_to_date", "You have the latest version"},
                                                 {"update_available_dismiss", "Not now"},
                                                 {"update_action_update", "Update"},
                                                 {"close", "Close"},
                                                 {"unused_slot_banner_title", "You have {count} unused slots"},
                                                 {"nopay.a.perm_allow", "Allow VPN"},
                                                 {"nopay.a.perm_open_settings", "Open settings"}},
                                                language),
         .child = std::move(view)}));
    tester.pump();
  }
  ui::WidgetPtr banner() {
    // The banner builds a Positioned, which needs a Stack around it. The reserved height of 100
    // replaces the default of a fifth of the screen's height.
    return ui::Stack::create({.children = {HomeUpdateBanner::create({.reservedSheetHeight = 100})}});
  }
  bool shows(const std::string& text) { return !tester.elements(find::text(text, true)).empty(); }

  ui::WidgetTester tester;
  // Declared after the tester because it is built from the tester's executor. Members are
  // destroyed in reverse order, so the scope ends while the tester still exists.
  toolkit::async::Executor::Scope scope{tester.executor()};
};

TEST_F(BannersViewTest, AnOfferIsShownAndItsPromptRecordedOncePerVersion) {
  log::ScopedLogCapture logs;
  show(banner());
  // Mounting alone asks for the check, since the flow was idle and had not checked yet.
  EXPECT_TRUE(AppUpdateFlow::instance().checkedOnce());
  AppUpdateFlow::instance().state().setValue(offerState(UpdatePhase::available, "2.0.0"));
  tester.pump();
  EXPECT_TRUE(shows("Version 2.0.0 is available"));
  UpdateState again = offerState(UpdatePhase::available, "2.0.0");
  // The version is the same but the card changes from the link card to the status card. The banner
  // remembers the version it prompted for, so no second event is recorded.
  again.installableInApp = true;
  AppUpdateFlow::instance().state().setValue(again);
  tester.pump();
  auto prompts = [&] {
    std::size_t n = 0;
    for (const std::string& line : logs.formatted()) n += line.find("update_prompt_shown") != std::string::npos;
    return n;
  };
  EXPECT_EQ(prompts(), 1u);
  // The user closes the status card: hidden from then on, and the version is stored as
  // dismissed.
  tester.tap(find::byKey(ui::ValueKey<std::string>::make("update-card-dismiss")));
  tester.idle();
  tester.pump();
  EXPECT_FALSE(shows("Version 2.0.0"));
  EXPECT_TRUE(AppUpdateFlow::instance().state().value().dismissed);
  // 1.9.0 was not dismissed by name; the stored 2.0.0 is newer and covers it.
  toolkit::async::Future<bool> stored = AppUpdateFlow::isDismissed("1.9.0");
  tester.idle();
  ASSERT_TRUE(stored.isReady());
  EXPECT_TRUE(stored.value());
}

TEST_F(BannersViewTest, ClosingTheUpToDateCardOfAMenuCheckReturnsTheUpdaterToIdle) {
  show(banner());
  AppUpdateFlow::instance().state().setValue(UpdateState{.phase = UpdatePhase::upToDate, .trigger = UpdateCheckOrigin::menu});
  tester.pump();
  EXPECT_TRUE(shows("You have the latest version"));
  tester.tap(find::byKey(ui::ValueKey<std::string>::make("update-card-dismiss")));
  tester.pump();
  // The closed step key alone would hide the card and leave the phase at upToDate, so this proves
  // that closing also dismisses in the flow.
  EXPECT_EQ(AppUpdateFlow::instance().state().value().phase, UpdatePhase::idle);
  EXPECT_FALSE(shows("latest version"));
}

TEST_F(BannersViewTest, AnInAppOfferShowsTheStatusCardWhoseUpdateRecordsTheAcceptance) {
  log::ScopedLogCapture logs;
  show(banner());
  UpdateState offer = offerState(UpdatePhase::available, "2.0.0");
  offer.installableInApp = true;
  AppUpdateFlow::instance().state().setValue(offer);
  tester.pump();
  EXPECT_FALSE(tester.elements(find::byKey(ui::ValueKey<std::string>::make("update-card-available"))).empty());
  tester.tap(find::byKey(ui::ValueKey<std::string>::make("update-card-update")));
  EXPECT_TRUE(logs.containsFragment("update_prompt_accepted version=2.0.0 target=download"))
      << ::testing::PrintToString(logs.formatted());
  // The download's card offers the cancel, which brings the offer back.
  UpdateState downloading = offer;
  // Setting the phase by hand puts up the download's card whatever the call to download() did.
  downloading.phase = UpdatePhase::downloading;
  AppUpdateFlow::instance().state().setValue(downloading);
  tester.pump();
  tester.tap(find::byKey(ui::ValueKey<std::string>::make("update-card-cancel")));
  tester.pump();
  EXPECT_EQ(AppUpdateFlow::instance().state().value().phase, UpdatePhase::available);
}

TEST_F(BannersViewTest, InTvModeTheBannerAsksNoCheckAndShowsNothing) {
  // Has to come before show(): the banner reads the flag in initState, and in TV mode it registers
  // no listener and asks for no check.
  TvDevice::adoptLaunchArguments({"--television"});
  show(banner());
  AppUpdateFlow::instance().state().setValue(offerState(UpdatePhase::available, "2.0.0"));
  tester.pump();
  EXPECT_FALSE(AppUpdateFlow::instance().checkedOnce());
  EXPECT_FALSE(shows("Version"));
}

TEST_F(BannersViewTest, TheErrorNoticeOffersThePermissionActionsOnlyForARefusedPermission) {
  int dismissed = 0;
  int retried = 0;
  show(HomeErrorNotice::create({.text = "Something failed", .onDismiss = [&] { ++dismissed; }, .onRetry = [&] { ++retried; }}));
  // The retry action is absent although onRetry was given, because permissionDenied was not set.
  EXPECT_TRUE(tester.elements(find::byKey(ui::ValueKey<std::string>::make(VpnPermissionActions::kRetryKey))).empty());
  tester.tap(find::byKey(ui::ValueKey<std::string>::make(HomeErrorNotice::kDismissKey)));
  EXPECT_EQ(dismissed, 1);
  EXPECT_GE(tester.getSize(find::byKey(ui::ValueKey<std::string>::make(HomeErrorNotice::kDismissKey))).width, 48);
  show(HomeErrorNotice::create({.text = "Allow it", .permissionDenied = true, .onRetry = [&] { ++retried; }}));
  // The first notice had no retry to tap, so the count of 1 comes from this tap alone.
  tester.tap(find::byKey(ui::ValueKey<std::string>::make(VpnPermissionActions::kRetryKey)));
  EXPECT_EQ(retried, 1);
}

TEST_F(BannersViewTest, TheSlotBannerNeedsASlotAndTheHeadingFallsBack) {
  show(UnusedSlotBanner::create({.unusedSlots = 0}));
  EXPECT_TRUE(tester.elements(find::byKey(ui::ValueKey<std::string>::make(UnusedSlotBanner::kKey))).empty());
  show(UnusedSlotBanner::create({.unusedSlots = 2}));
  EXPECT_TRUE(shows("You have 2 unused slots"));
  // A title made only of spaces counts as empty, so the fallback is used.
  EXPECT_EQ(SelectedLocationHeading::titleOf({.label = {.title = "  "}, .fallbackTitle = "Choose a location"}),
            "Choose a location");
  // A flag appears for the two-letter code de and not for the three-letter deu.
  show(SelectedLocationHeading::create({.label = {.title = "Germany", .flagCode = "deu"}}));
  EXPECT_TRUE(tester.elements(find::byType<ServicePlaceFlag>()).empty());
  show(SelectedLocationHeading::create({.label = {.title = "Germany", .flagCode = "de"}}));
  EXPECT_EQ(tester.elements(find::byType<ServicePlaceFlag>()).size(), 1u);
}

}  // namespace
}  // namespace korvel::app
