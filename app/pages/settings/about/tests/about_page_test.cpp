// The about page against the outbound-link opener with a recording launcher and a web site
// selection of its own: which link each control opens in which language, the ways of
// opening and their alerts, the version line; and how the page looks in English and Arabic.

#include "app/pages/settings/about/about_page.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/pages/settings/about/about_links.h"
#include "app/pages/settings/about/tests/selected_site_world.h"
#include "app/services/api/client_identity.h"
#include "app/services/api/my_api.h"
#include "app/services/site/korvel_outbound_links.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/utils/testing/scoped_connection_state.h"
#include "app/widgets/tests/widget_test_support.h"
#include "lib/log/capture.h"
#include "platform/plugins/url_launcher/url_launcher.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;
using namespace std::chrono_literals;

// The origin the test world selects. Official site and legal page links are expected to open here,
// not at the address AboutLinks holds.
const std::string kSelected = "https://korvel-mirror.test";

ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Keeps questions and launches in separate lists, so a test can tell a link that was only asked
// about from one that was opened. Both answers are ready at once and can be changed between
// presses. The launch mode is not recorded, so a second way of opening shows up as the same URL
// twice.
class RecordingLauncher final : public plugins::UrlLauncher {
 public:
  toolkit::async::Future<bool> canLaunch(std::string url) override {
    asked.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(handles);
  }
  toolkit::async::Future<bool> launch(std::string url) override {
    launched.push_back(std::move(url));
    return toolkit::async::makeReadyFuture(opens);
  }
  bool handles = true;
  bool opens = true;
  std::vector<std::string> asked;
  std::vector<std::string> launched;
};

// Resets first so that an earlier test's package does not carry over. The source runs later, when
// the page loads, so it captures copies of both strings.
void setPackage(std::string version, std::string build) {
  ClientIdentity::reset();
  ClientIdentity::setPackageInfoSource([version, build] {
    return toolkit::async::makeReadyFuture(PackageInfo{.version = version, .buildNumber = build});
  });
}

// Mounts the page with a recording launcher and virtual time. The launcher, package source and API
// are set through static calls, so the fixture sets them before each test and clears them after
// it.
class AboutPageTest : public ::testing::Test {
 protected:
  AboutPageTest() {
    MyAPI::reset();
    KorvelOutboundLinks::setContext({.launcher = &launcher});
    setPackage("1.2.3", "45");
  }
  // The order matters: the page is unmounted and pending work runs while the launcher is still
  // registered. The context holds a plain pointer to a fixture member, so it is cleared before
  // that member is destroyed.
  ~AboutPageTest() override {
    tester.pumpWidget(ui::SizedBox::create({}));
    tester.idle();
    KorvelOutboundLinks::setContext({});
    ClientIdentity::reset();
    MyAPI::reset();
  }

  void show(const std::string& language) {
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"version", "Version"},
                                                 {"support", "Support request"},
                                                 {"hello", "Hello there"},
                                                 {"privacy_policy", "Privacy"},
                                                 {"terms_of_use", "Terms"},
                                                 {"copy", "Copy"},
                                                 {"url_launch_failed", "Not opened: {url}"}},
                                                language),
         .child = ui::Navigator::create({.routes = {{"/", [](ui::BuildContext&) { return AboutPage::create({}); }}}})}));
    // Lets the version load finish, then draws the frame with its result.
    tester.idle();
    tester.pump();
  }
  // The condition is never true, so each press runs the full 30 virtual seconds and the launch has
  // settled before the test checks it.
  void press(const std::string& control) {
    tester.tap(find::byKey(key(control)));
    // The selection probes the origins one after the other on virtual time.
    tester.executor().advanceUntil([&] { return false; }, 30s);
    tester.pump();
  }
  bool alertShows(const std::string& fragment) { return find::text(fragment, /*substring=*/true).exists(); }

  log::ScopedLogCapture logs;
  app::testing::ScopedConnectionState connection;
  RecordingLauncher launcher;
  // The scope and site below use this tester's executor, so they must be declared after it:
  // members are built in this order and destroyed in reverse.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 1200}, .fonts = ui::text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  app::testing::SelectedSiteWorld site{tester.executor(), kSelected};
};

TEST_F(AboutPageTest, EachControlOpensItsLinkWithTheLanguagesPrefix) {
  const AboutLinks links;
  struct Case {
    const char* language;
    const char* control;
    std::string opened;
  };
  // The rows cover a prefix that differs from its language code (zh gives /cn), English without a
  // prefix, and links outside the web sites, which take no prefix even in French.
  const std::vector<Case> cases = {
      {"zh", "about-official-website", kSelected + "/cn"},
      {"en", "about-official-website", kSelected},
      {"de", "about-mirror-website", links.mirrorSite + "/de"},
      {"ru", "about-privacy-policy", kSelected + "/ru/privacy-policy"},
      {"ar", "about-terms-of-use", kSelected + "/ar/terms-of-use"},
      {"en", "about-support-bot", links.supportBot},
      {"fr", "about-linkedin", links.linkedin},
      {"en", "about-x", links.x},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.control);
    // Without clearing, the list would still hold the previous row's link. Comparing the whole
    // list also proves that one press launches exactly once.
    launcher.launched.clear();
    show(c.language);
    press(c.control);
    EXPECT_EQ(launcher.launched, std::vector<std::string>{c.opened});
  }
}

TEST_F(AboutPageTest, TheMailLinkCarriesTheSubjectAndGreetingEncoded) {
  show("en");
  press("about-email");
  // The comma is added to the greeting before encoding, so it arrives as %2C. The address stays as
  // it is.
  const std::string mail = "mailto:" + AboutLinks{}.supportEmail + "?subject=Support%20request&body=Hello%20there%2C";
  EXPECT_EQ(launcher.asked, std::vector<std::string>{mail});
  EXPECT_EQ(launcher.launched, std::vector<std::string>{mail});
}

// The quiet and default controls are pressed first, because the guarded press puts up the alert
// whose absence is checked for them.
TEST_F(AboutPageTest, WithoutAHandlerAProfileTellsWhyAndTheLegalPagesStayQuiet) {
  launcher.handles = false;
  show("en");
  press("about-terms-of-use");
  press("about-email");
  EXPECT_TRUE(launcher.launched.empty());
  EXPECT_FALSE(find::byKey(key("about-launch-alert")).exists()) << "quiet and default launches show nothing";

  press("about-instagram");
  EXPECT_TRUE(launcher.launched.empty()) << "no other way is tried";
  ASSERT_TRUE(find::byKey(key("about-launch-alert")).exists());
  EXPECT_TRUE(alertShows("Not opened: " + AboutLinks{}.instagram)) << "the shipped text, in the user's words";
  EXPECT_FALSE(alertShows("Reason")) << "why it failed goes to the log";
  tester.tap(find::byKey(key("about-launch-alert-copy")));
  // The copy button puts the bare link on the clipboard, without the words around it.
  EXPECT_EQ(ui::clipboardOf(tester.binding()).text(), AboutLinks{}.instagram);
  EXPECT_TRUE(logs.containsFragment("Cannot launch URL: " + AboutLinks{}.instagram));
  tester.tap(find::byKey(key("about-launch-alert-ok")));
  tester.pumpAndSettle();
  EXPECT_FALSE(find::byKey(key("about-launch-alert")).exists());
}

// The system still claims it can open the link here; only the launches fail, which is what leads
// to the second attempt.
TEST_F(AboutPageTest, WhenNoWayOpensTheLinkBothAreTriedAndTheAlertSaysSo) {
  launcher.opens = false;
  show("en");
  press("about-facebook");
  const std::string link = AboutLinks{}.facebook;
  EXPECT_EQ(launcher.launched, (std::vector<std::string>{link, link})) << "an outside application, then the default";
  EXPECT_TRUE(alertShows("Not opened: " + link));
  EXPECT_TRUE(logs.containsFragment("LaunchMode.externalApplication result: false"));
  EXPECT_TRUE(logs.containsFragment("LaunchMode.platformDefault result: false"));
  EXPECT_TRUE(logs.containsFragment("All launch modes failed for: " + link));

  // Pressing again opens again: nothing is debounced.
  launcher.opens = true;
  // The alert is closed before the page's controls are pressed again.
  tester.tap(find::byKey(key("about-launch-alert-ok")));
  tester.pumpAndSettle();
  press("about-facebook");
  press("about-facebook");
  // Two failed attempts from the first press plus one from each later press: 2 + 1 + 1. A first
  // attempt that succeeds skips the default way.
  EXPECT_EQ(launcher.launched.size(), 4u);
  EXPECT_TRUE(logs.containsFragment("Successfully launched: " + link));
}

// Replaces the fixture's package before the page is shown, and holds the answer back to check the
// line both before and after it arrives.
TEST_F(AboutPageTest, TheVersionLineWaitsForThePackageInformation) {
  ClientIdentity::reset();
  toolkit::async::Completer<PackageInfo> package(tester.executor());
  ClientIdentity::setPackageInfoSource([package] { return package.future(); });
  show("en");
  // Looks the widget up on each call, because a rebuild replaces it and a kept reference would
  // show the old text.
  const auto line = [&] { return tester.widget<ui::Text>(find::byKey(key("about-version"))).props.data; };
  EXPECT_EQ(line(), "Version ");
  package.complete(PackageInfo{.version = "2.4.0", .buildNumber = "118"});
  tester.idle();
  tester.pump();
  EXPECT_EQ(line(), "Version \u200E2.4.0 (118)\u200E") << "the version held left to right";
}

// The source fails instead of waiting. The line looks the same as during loading, and the
// exception does not reach the page.
TEST_F(AboutPageTest, AVersionThatCannotBeReadLeavesTheLineWithoutANumber) {
  ClientIdentity::reset();
  ClientIdentity::setPackageInfoSource([] {
    return toolkit::async::makeFailedFuture<PackageInfo>(std::make_exception_ptr(std::runtime_error("no package")));
  });
  show("en");
  EXPECT_EQ(tester.widget<ui::Text>(find::byKey(key("about-version"))).props.data, "Version ");
}

// Uses no fixture: each look gets its own screen and connection state. Images are waited for
// before the capture, since they may still be loading once the frames have settled.
TEST(AboutPageScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    app::testing::ScopedConnectionState connection;
    setPackage("2.4.0", "118");
    screen_testing::AppScreen screen(look, {400, 1080});
    screen.show(AboutPage::create({}));
    screen.tester().idle();
    screen.tester().pumpAndSettle();
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("about_page") << "\n";
    screen.expectCleanAssets();
    // Drops this look's package source so that it does not remain for later tests.
    ClientIdentity::reset();
  }
}

}  // namespace
}  // namespace korvel::app
