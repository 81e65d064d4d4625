// The cards of updates the app does not install itself: the offer card and its launch (a
// download page re-based on the selected web site, the test-build service's page as the
// test-build fallback), and the Linux package card with its command, copy and open; and how
// both look in English and Arabic.

#include "app/widgets/update/update_available_card.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/pages/settings/about/tests/selected_site_world.h"
#include "app/services/preferences/preferences.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/services/update/update_available_banner.h"
#include "app/widgets/home/banners/update_banner.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/update/update_status_card.h"
#include "app/widgets/update/update_test_build_settings.h"
#include "lib/log/capture.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/services/clipboard.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

// The site that the fixture's SelectedSiteWorld is given; a re-based download address has to start
// with it.
const std::string kSelected = "https://korvel-mirror.test";

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Stands in for the platform's launcher. It notes each address it is asked to open and then
// answers true, answers false or fails, as the test has set it.
class AnsweringLauncher final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string) override { return toolkit::async::makeReadyFuture(true); }
  toolkit::async::Future<bool> launch(std::string url) override {
    // Noted before the outcome is chosen, so a launch that fails still counts as an attempt. The
    // fallback cases rely on this to see both addresses in order.
    opened.push_back(url);
    // The error travels in the future instead of being thrown from the call. It takes precedence
    // over the answer, which is not read while failing is set.
    if (failing) return toolkit::async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("no handler")));
    return toolkit::async::makeReadyFuture(answer);
  }
  bool answer = true;
  bool failing = false;
  std::vector<std::string> opened;
};

// The default version carries a build number, 50, so a test can tell the full version in a log
// line from the shorter one in a title.
UpdateOffer offerOf(UpdateOfferTarget target, std::string link, std::string version = "1.3.0+50") {
  return UpdateOffer{.version = std::move(version), .target = target, .link = std::move(link)};
}

// Hosts a card under test texts and a message area, with outbound links going to the recording
// launcher. The link context is set through a static call and outlives a single test, so each
// fixture sets it and clears it again.
class UpdateAvailableCardTest : public ::testing::Test {
 protected:
  UpdateAvailableCardTest() { KorvelOutboundLinks::setContext({.launcher = &launcher}); }
  // The order matters: the empty box unmounts the card, idle lets work that is still queued run,
  // and only then is the context cleared. Members are destroyed after this body, so the launcher
  // is still alive while the context points to it.
  ~UpdateAvailableCardTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    KorvelOutboundLinks::setContext({});
  }
  // The texts keep their {version} placeholder, so a test sees the value the card filled in. The
  // message area has to sit above the card, since the Linux card looks for it among its ancestors
  // to show "Copied".
  void show(ui::WidgetPtr card) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"update_available_title", "Version {version} is available"},
                                                 {"update_available_app_store", "App Store"},
                                                 {"update_available_testflight", "TestFlight"},
                                                 {"update_available_google_play", "Google Play"},
                                                 {"update_available_download", "Website"},
                                                 {"update_linux_title", "{version} ready"},
                                                 {"update_linux_copied", "Copied"}}),
         .child = ui::SnackBarMessenger::create(
             {.child = ui::Align::create({.alignment = ui::Alignment::topCenter,
                                          .child = ui::Padding::create({.padding = ui::EdgeInsets::all(8),
                                                                        .child = std::move(card)})})})}));
    tester.pump();
  }
  // Drives the executor until the launch has finished, for at most 30 seconds. A failed ASSERT
  // leaves just this helper, so the caller's own comparison of the opened addresses still runs.
  void launch(const UpdateOffer& offer) {
    toolkit::async::Future<void> done = UpdateAvailableCard::launchOffer(offer);
    tester.executor().advanceUntil([&] { return done.isReady(); }, 30s);
    ASSERT_TRUE(done.isReady());
    EXPECT_FALSE(done.hasError()) << "the launch swallows every error";
  }

  // Members are built in this order and destroyed in reverse. The log capture comes first, so it
  // covers the making of the others, and the tester comes before the scope and the site, which
  // both take its executor.
  log::ScopedLogCapture logs;
  AnsweringLauncher launcher;
  ui::WidgetTester tester{ui::WidgetTesterOptions{.fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  app::testing::SelectedSiteWorld site{tester.executor(), kSelected};
};

// Calls launchOffer directly, without drawing a card, and compares the full list of addresses
// tried, so an extra attempt fails as surely as a missing one.
TEST_F(UpdateAvailableCardTest, EachTargetOpensItsLinkAndOnlyTheTestBuildFallsBack) {
  struct Case {
    const char* what;
    UpdateOffer offer;
    bool answer;
    bool failing;
    std::vector<std::string> opened;
  };
  const std::string store = "https://apps.example.test/app/korvel/id1";
  const std::string testBuild = "https://testflight.example.test/join/abc";
  // In the download case the host changes and /download/windows stays, while ?ref=app and #top are
  // dropped. A test build tries its service page second, both after a false answer and after an
  // error. The launcher gives the same outcome to both attempts, so these cases also show that the
  // launch ends without an error when the fallback opens nothing either. Store links stop after
  // one attempt.
  const std::vector<Case> cases = {
      {"a download page on another host moves onto the selected site, without its query",
       offerOf(UpdateOfferTarget::download, "https://cdn.example.test/download/windows?ref=app#top"), true, false,
       {kSelected + "/download/windows"}},
      {"a test build whose link opens nothing", offerOf(UpdateOfferTarget::testFlight, testBuild), false, false,
       {testBuild, kTestBuildServicePage}},
      {"a test build whose launcher fails", offerOf(UpdateOfferTarget::testFlight, testBuild), false, true,
       {testBuild, kTestBuildServicePage}},
      {"a test build that opens", offerOf(UpdateOfferTarget::testFlight, testBuild), true, false, {testBuild}},
      {"a store link that opens nothing", offerOf(UpdateOfferTarget::appStore, store), false, false, {store}},
      {"a store link whose launcher fails", offerOf(UpdateOfferTarget::googlePlay, store), false, true, {store}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One launcher serves the whole table, so the addresses of the case before have to go first.
    launcher.opened.clear();
    launcher.answer = c.answer;
    launcher.failing = c.failing;
    launch(c.offer);
    EXPECT_EQ(launcher.opened, c.opened);
  }
}

TEST_F(UpdateAvailableCardTest, TheCardShowsTheOfferAndItsTargetAndItsPressRecordsAndLaunches) {
  struct Case {
    UpdateOfferTarget target;
    std::string version;
    const char* title;
    const char* subtitle;
  };
  // The client runs 1.2.3+45. An offer of 1.2.3+50 has the same marketing version, so its title
  // adds the build, "1.2.3 (50)"; 1.3.0+50 and 1.2.4+50 differ already and stay short. The last
  // offer, 1.2.3, has no build to show.
  const std::vector<Case> cases = {
      {UpdateOfferTarget::appStore, "1.3.0+50", "Version 1.3.0 is available", "App Store"},
      {UpdateOfferTarget::testFlight, "1.2.3+50", "Version 1.2.3 (50) is available", "TestFlight"},
      {UpdateOfferTarget::googlePlay, "1.2.4+50", "Version 1.2.4 is available", "Google Play"},
      {UpdateOfferTarget::download, "1.2.3", "Version 1.2.3 is available", "Website"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    int dismissed = 0;
    launcher.opened.clear();
    const UpdateOffer offer = offerOf(c.target, "https://apps.example.test/korvel", c.version);
    show(UpdateAvailableCard::create({.offer = offer, .clientVersion = "1.2.3+45", .onDismiss = [&] { ++dismissed; }}));
    EXPECT_TRUE(find::byKey(key(UpdateAvailableCard::kKey)).exists());
    EXPECT_TRUE(find::text(c.title).exists()) << "the build shows only beside the running marketing version";
    EXPECT_TRUE(find::text(c.subtitle).exists());

    // Dismissing comes first, while the list of opened addresses is still empty, so the check
    // below can tell that it launched nothing. The callback just counts, which leaves the card in
    // place for the next press.
    tester.tap(find::byKey(key(UpdateAvailableCard::kDismissKey)));
    tester.idle();
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(launcher.opened.empty()) << "dismissing opens nothing";

    tester.tap(find::byKey(key(UpdateAvailableCard::kButtonKey)));
    // The launch is asynchronous, so the test waits for the address to arrive before it counts.
    tester.executor().advanceUntil([&] { return !launcher.opened.empty(); }, 30s);
    EXPECT_EQ(launcher.opened.size(), 1u);
    // The log has the full version, build included, unlike the title. The capture spans all cases,
    // but no two share both version and target, so a line from an earlier case cannot satisfy a
    // later one.
    EXPECT_TRUE(logs.containsFragment("update_prompt_accepted version=" + c.version + " target=" +
                                      std::string(updateOfferTargetName(c.target))))
        << ::testing::PrintToString(logs.formatted());
  }
}

// The home screen's update banner shows this card for an offer the app does not install
// itself; its close button dismisses the offer there.
TEST_F(UpdateAvailableCardTest, TheHomeBannerShowsTheCardForAnOfferFromOutsideTheApp) {
  // Storage and update flow are reached through static calls and outlive the test, so they are put
  // back both here and at the end.
  Preferences::setStorage(nullptr);
  AppUpdateFlow::instance().reset();
  UpdateAvailableBanner::serverEnabled().setValue(true);
  show(ui::Stack::create({.children = {HomeUpdateBanner::create({.reservedSheetHeight = 100})}}));
  // Set after the banner is on screen, so the card appears through the banner's reaction to a
  // change and not through its first build.
  AppUpdateFlow::instance().state().setValue(
      UpdateState{.phase = UpdatePhase::available,
                  .offer = offerOf(UpdateOfferTarget::googlePlay, "https://apps.example.test/korvel"),
                  .installableInApp = false});
  tester.pump();
  ASSERT_TRUE(find::byKey(key(UpdateAvailableCard::kKey)).exists());
  EXPECT_TRUE(find::text("Google Play").exists());
  tester.tap(find::byKey(key(UpdateAvailableCard::kDismissKey)));
  // The press's work runs first; the pump then draws the tree without the card.
  tester.idle();
  tester.pump();
  EXPECT_FALSE(find::byKey(key(UpdateAvailableCard::kKey)).exists());
  // The dismissal is kept in the shared update state, not just in the banner widget.
  EXPECT_TRUE(AppUpdateFlow::instance().state().value().dismissed);
  EXPECT_TRUE(logs.containsFragment("update_prompt_dismissed version=1.3.0+50 target=googlePlay"));
  // The banner is taken down before the reset, so it does not react to the state being cleared.
  tester.pumpWidget(ui::SizedBox::create({}));
  AppUpdateFlow::instance().reset();
  Preferences::setStorage(nullptr);
}

// A finished download that waits for the user. The link is a filler: the Linux card reads nothing
// but the method from this state.
UpdateState linuxReady(UpdateInstallMethod method) {
  return UpdateState{.phase = UpdatePhase::ready,
                     .offer = UpdateOffer{.version = "1.3.0+50", .target = UpdateOfferTarget::download, .link = "x"},
                     .method = method};
}

// Goes through UpdateStatusCard, so it also covers the choice of the Linux card for both methods
// and the passing on of the command and callbacks.
TEST_F(UpdateAvailableCardTest, TheLinuxCardCopiesItsCommandAndOpensOnlyAPackage) {
  for (const UpdateInstallMethod method : {UpdateInstallMethod::linuxPackage, UpdateInstallMethod::linuxRepoCommand}) {
    SCOPED_TRACE(std::string(updateInstallMethodName(method)));
    int copied = 0, opened = 0, dismissed = 0;
    const std::string command = "sudo apt install ./korvel-1.3.0.deb";
    show(UpdateStatusCard::create({.state = linuxReady(method),
                                   .clientVersion = "1.2.3+45",
                                   .onDismiss = [&] { ++dismissed; },
                                   .onOpenPackage = [&] { ++opened; },
                                   .onCommandCopied = [&] { ++copied; },
                                   .linuxCommand = command}));
    EXPECT_TRUE(find::byKey(key("update-card-linux")).exists());
    EXPECT_TRUE(find::text("1.3.0 ready").exists());
    EXPECT_TRUE(find::byKey(key("update-linux-command")).exists());
    EXPECT_EQ(find::byKey(key("update-linux-open")).exists(), method == UpdateInstallMethod::linuxPackage);

    tester.tap(find::byKey(key("update-linux-copy")));
    tester.pump();
    EXPECT_EQ(copied, 1) << "the updater hears of the copy";
    // The exact comparison also shows that the "$ " prompt is left out.
    EXPECT_EQ(ui::clipboardOf(tester.binding()).text(), command);
    EXPECT_TRUE(find::text("Copied").exists());
    if (method == UpdateInstallMethod::linuxPackage) {
      tester.tap(find::byKey(key("update-linux-open")));
      EXPECT_EQ(opened, 1);
    }
    tester.tap(find::byKey(key("update-card-dismiss")));
    EXPECT_EQ(dismissed, 1);
    // Clears the tree and lets animations end, so that the "Copied" seen for the second method
    // comes from its own press and not from the message of the first.
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.pumpAndSettle();
  }
}

// Both cards as users see them: the offer card for each target and the Linux card for each
// method, in every look.
TEST(UpdateAvailableCardScreens, EveryTargetAndMethodInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // Each look gets a screen of its own, which brings its own tester; the fixture above is not
    // used here.
    screen_testing::AppScreen screen(look, {420, 560});
    ui::WidgetList cards;
    for (const UpdateOfferTarget target : {UpdateOfferTarget::appStore, UpdateOfferTarget::testFlight,
                                           UpdateOfferTarget::googlePlay, UpdateOfferTarget::download}) {
      // No callbacks are given, as the cards are drawn and never pressed.
      cards.push_back(UpdateAvailableCard::create(
          {.offer = offerOf(target, "https://apps.example.test/korvel"), .clientVersion = "1.2.3+45"}));
      cards.push_back(ui::SizedBox::create({.height = 8}));
    }
    screen.showBare(ui::Padding::create({.padding = ui::EdgeInsets::all(10),
                                         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                      .children = std::move(cards)})}));
    screen.tester().pump();
    // Comes before the picture, which would otherwise lack images that are still loading.
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("update_available_card") << "\n";

    ui::WidgetList linux;
    for (const UpdateInstallMethod method : {UpdateInstallMethod::linuxPackage, UpdateInstallMethod::linuxRepoCommand}) {
      // Each method gets the kind of command that fits it. The one for a repository joins two
      // commands and is the longer, so the picture shows how the single field treats it.
      linux.push_back(UpdateStatusCard::create({.state = linuxReady(method),
                                                .clientVersion = "1.2.3+45",
                                                .linuxCommand = method == UpdateInstallMethod::linuxPackage
                                                                    ? "sudo apt install ./korvel-1.3.0.deb"
                                                                    : "sudo apt update && sudo apt install korvelvpn"}));
      linux.push_back(ui::SizedBox::create({.height = 8}));
    }
    screen.showBare(ui::Padding::create({.padding = ui::EdgeInsets::all(10),
                                         .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                      .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                      .children = std::move(linux)})}));
    screen.tester().pump();
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("update_linux_card") << "\n";
    // Runs after both pictures, so that the assets of both sets of cards have been asked for by
    // then.
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
