#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/main/theme/app_theme.h"
#include "app/main/gate/startup_gate.h"
#include "app/main/gate/startup_recovery_screen.h"
#include "app/utils/testing/app_screenshots.h"
#include "lib/log/capture.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/theme/theme.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/images/image_services.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "testing/support/source_root.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using namespace std::chrono_literals;
namespace async = toolkit::async;

struct Report {
  std::string kind;
  std::string step;
  std::int64_t waitedMs;
  bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
  return out << r.kind << " step=" << r.step << " waited_ms=" << r.waitedMs;
}

KeyRef named(const std::string& name) { return ValueKey<std::string>::make(name); }

// The splash artwork is read from the app's assets (the folder above "assets/").
void useAppAssets(WidgetTester& tester) {
  const std::filesystem::path appFolder = korvel::testing::sourceRoot() / "app";
  tester.binding().setService(
      std::make_shared<ImageServices>(tester.binding(), std::make_shared<const AssetBundle>(appFolder)));
}

WidgetPtr box(const std::string& name, std::uint32_t colour) {
  return ColoredBox::create({.key = named(name), .color = Color(colour), .child = SizedBox::expand()});
}

class StartupGateTest : public ::testing::Test {
 protected:
  // Shows a gate whose start-up routine finishes when `startup` is completed.
  void show() {
    StartupGateProps props{
        .startup = [this] { ++startupRuns; return startup.future(); },
        .app = [](BuildContext&) { return box("app", 0xFF204060); },
        .report = [this](const std::string& kind, const StartupGateFacts& facts) {
          if (failReports) throw async::StateError("report channel down");
          reports.push_back({kind, facts.step, facts.waitedMs});
        },
        .resetNetwork = [this] { ++resets; return reset->future(); },
        .openSupport = [this] { ++supportOpens; return support->future(); },
        .currentStep = [this] { return step; },
    };
    if (!realSplash) props.splash = [](BuildContext&) { return box("splash", 0xFF0B1730); };
    shownAt = tester.now();
    tester.pumpWidget(StartupGate::create(std::move(props)));
  }

  bool shows(const KeyRef& key) { return find::byKey(key).count() == 1; }
  bool showsApp() { return shows(named("app")); }
  bool showsSplash() { return shows(named("splash")); }
  bool showsRecovery() { return find::byType<StartupRecoveryScreen>().count() == 1; }
  bool enabled(const KeyRef& button) {
    const Widget* w = tester.element(find::byKey(button)).widget().get();
    if (const auto* filled = dynamic_cast<const FilledButton*>(w)) return filled->enabled();
    return dynamic_cast<const OutlinedButton&>(*w).enabled();
  }
  // Taps a button and draws the next frame; answers the time waited at the tap.
  std::int64_t press(const KeyRef& button) {
    const std::int64_t at = waited();
    tester.tap(find::byKey(button));
    tester.pump();
    return at;
  }
  // Milliseconds since the gate was shown.
  std::int64_t waited() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(tester.now() - shownAt).count();
  }
  // Moves virtual time exactly on to `ms` after the gate was shown (frames due on the way
  // are drawn).
  void pumpTo(std::int64_t ms) { tester.executor().advance(std::chrono::milliseconds(ms - waited())); }

  StartupGateTest() { useAppAssets(tester); }

  log::ScopedLogCapture logs;
  WidgetTester tester;
  async::Executor::Scope scope{tester.executor()};
  async::Completer<void> startup;
  std::shared_ptr<async::Completer<NetworkResetReport>> reset =
      std::make_shared<async::Completer<NetworkResetReport>>();
  std::shared_ptr<async::Completer<bool>> support = std::make_shared<async::Completer<bool>>();
  std::vector<Report> reports;
  std::string step = "session restore";
  int startupRuns = 0;
  int resets = 0;
  int supportOpens = 0;
  bool failReports = false;
  bool realSplash = false;
  time::MonoTime shownAt{};
};

TEST_F(StartupGateTest, AStartDoneWithinTheTimeoutReplacesTheSplashWithoutAnyReport) {
  show();
  EXPECT_TRUE(showsSplash());
  tester.pump(5s);
  EXPECT_TRUE(showsSplash());
  startup.complete();
  tester.pump();
  EXPECT_TRUE(showsApp());
  EXPECT_FALSE(showsSplash());
  tester.pump(60s);
  EXPECT_TRUE(reports.empty());
  EXPECT_EQ(startupRuns, 1);
}

TEST_F(StartupGateTest, AStartThatTakesTwentySecondsGetsStuckAtEighteenAndRecoversByItself) {
  show();
  tester.pump(18s - 1ms);
  EXPECT_TRUE(showsSplash());
  tester.pump(1ms);
  EXPECT_TRUE(showsRecovery());
  EXPECT_EQ(reports, (std::vector<Report>{{"stuck", "session restore", 18000}}));

  step = "vpn list cache";
  tester.pump(2s);
  startup.complete();
  tester.pump();
  EXPECT_TRUE(showsApp());
  EXPECT_EQ(reports, (std::vector<Report>{{"stuck", "session restore", 18000}, {"recovered", "vpn list cache", 20000}}));
}

TEST_F(StartupGateTest, ContinueShowsTheAppAndALaterFinishSendsNoRecoveredReport) {
  show();
  tester.pump(19s);
  ASSERT_TRUE(showsRecovery());
  const std::int64_t continuedAt = press(StartupRecoveryScreen::continueButtonKey());
  EXPECT_EQ(continuedAt, 19000);
  EXPECT_TRUE(showsApp());
  startup.complete();
  tester.pump(30s);
  EXPECT_TRUE(showsApp());
  EXPECT_EQ(reports, (std::vector<Report>{{"stuck", "session restore", 18000}, {"continue", "session restore", 19000}}));
}

TEST_F(StartupGateTest, RetryShowsTheSplashAgainAndTheTimerFiresAgainEighteenSecondsLater) {
  show();
  tester.pump(19s);
  press(StartupRecoveryScreen::retryButtonKey());
  EXPECT_TRUE(showsSplash());
  pumpTo(37000 - 1);
  EXPECT_TRUE(showsSplash());
  pumpTo(37000);
  tester.pump();
  EXPECT_TRUE(showsRecovery());
  EXPECT_EQ(reports, (std::vector<Report>{{"stuck", "session restore", 18000},
                                          {"retry", "session restore", 19000},
                                          {"stuck", "session restore", 37000}}));
  EXPECT_EQ(startupRuns, 1) << "retry waits for the routine already running";
}

TEST_F(StartupGateTest, ResettingTheNetworkShowsTheBusyStateAndThenTheSplashWithTheTimerArmed) {
  show();
  tester.pump(19s);
  press(StartupRecoveryScreen::resetNetworkButtonKey());
  EXPECT_EQ(resets, 1);
  ASSERT_TRUE(showsRecovery());
  EXPECT_TRUE(shows(StartupRecoveryScreen::busyIndicatorKey()));
  for (const KeyRef& button : {StartupRecoveryScreen::continueButtonKey(), StartupRecoveryScreen::retryButtonKey(),
                               StartupRecoveryScreen::resetNetworkButtonKey(), StartupRecoveryScreen::supportButtonKey()}) {
    EXPECT_FALSE(enabled(button));
  }
  press(StartupRecoveryScreen::resetNetworkButtonKey());
  EXPECT_EQ(resets, 1) << "a second press while a reset runs does nothing";

  pumpTo(21000);
  reset->complete(NetworkResetReport{});
  tester.idle();
  tester.pump();
  EXPECT_TRUE(showsSplash());
  pumpTo(39000 - 1);
  EXPECT_TRUE(showsSplash());
  pumpTo(39000);
  tester.pump();
  EXPECT_TRUE(showsRecovery());
  EXPECT_FALSE(shows(StartupRecoveryScreen::busyIndicatorKey()));
  EXPECT_TRUE(enabled(StartupRecoveryScreen::resetNetworkButtonKey()));
  EXPECT_EQ(reports, (std::vector<Report>{{"stuck", "session restore", 18000},
                                          {"reset_network", "session restore", 19000},
                                          {"stuck", "session restore", 39000}}));
}

TEST_F(StartupGateTest, AResetThatNeverAnswersIsGivenUpAfterEightSeconds) {
  show();
  tester.pump(18s);
  const std::int64_t pressedAt = press(StartupRecoveryScreen::resetNetworkButtonKey());
  pumpTo(pressedAt + 8000 - 1);
  EXPECT_TRUE(showsRecovery());
  pumpTo(pressedAt + 8000);
  tester.pump();
  EXPECT_TRUE(showsSplash());
  EXPECT_TRUE(logs.contains("[STARTUP] network reset failed: TimeoutException: timed out after 8000 ms"));
}

TEST_F(StartupGateTest, AFailedResetIsLoggedAndTheUserCanTryAgain) {
  show();
  tester.pump(18s);
  press(StartupRecoveryScreen::resetNetworkButtonKey());
  reset->completeError(async::StateError("no runner"));
  tester.pump();
  EXPECT_TRUE(logs.contains("[STARTUP] network reset failed: StateError: no runner"));
  EXPECT_TRUE(showsSplash());
  reset = std::make_shared<async::Completer<NetworkResetReport>>();
  tester.pump(18s);
  press(StartupRecoveryScreen::resetNetworkButtonKey());
  EXPECT_EQ(resets, 2);
}

TEST_F(StartupGateTest, AStartFinishingDuringAResetShowsTheAppAndTheLateResetChangesNothing) {
  show();
  tester.pump(18s);
  press(StartupRecoveryScreen::resetNetworkButtonKey());
  pumpTo(19000);
  startup.complete();
  tester.idle();
  tester.pump();
  EXPECT_TRUE(showsApp());
  reset->complete(NetworkResetReport{});
  tester.pump(30s);
  EXPECT_TRUE(showsApp());
  EXPECT_EQ(reports.back(), (Report{"recovered", "session restore", 19000}));
}

TEST_F(StartupGateTest, SupportIsReportedAndLeavesTheRecoveryScreenAsItIs) {
  show();
  tester.pump(18s);
  press(StartupRecoveryScreen::supportButtonKey());
  EXPECT_EQ(supportOpens, 1);
  support->completeError(async::StateError("no browser"));
  tester.pump();
  EXPECT_TRUE(logs.contains("[STARTUP] support link failed: StateError: no browser"));
  EXPECT_TRUE(showsRecovery());
  EXPECT_TRUE(enabled(StartupRecoveryScreen::supportButtonKey()));

  support = std::make_shared<async::Completer<bool>>();
  const std::int64_t againAt = press(StartupRecoveryScreen::supportButtonKey());
  tester.pump(8s);
  EXPECT_TRUE(logs.contains("[STARTUP] support link failed: TimeoutException: timed out after 8000 ms"));
  EXPECT_TRUE(showsRecovery());
  EXPECT_EQ(reports, (std::vector<Report>{{"stuck", "session restore", 18000},
                                          {"support", "session restore", 18000},
                                          {"support", "session restore", againAt}}));
}

TEST_F(StartupGateTest, AFailingStartCountsAsFinished) {
  show();
  startup.completeError(async::StateError("session store broken"));
  tester.pump();
  EXPECT_TRUE(showsApp());
  EXPECT_TRUE(logs.contains("[STARTUP] gate failed: StateError: session store broken"));
}

TEST_F(StartupGateTest, AFailingReportIsLoggedAndTheGateGoesOn) {
  failReports = true;
  show();
  tester.pump(18s);
  EXPECT_TRUE(showsRecovery());
  EXPECT_TRUE(logs.contains("[STARTUP] report stuck failed: StateError: report channel down"));
  press(StartupRecoveryScreen::continueButtonKey());
  EXPECT_TRUE(showsApp());
}

TEST_F(StartupGateTest, TheWaitedTimeCountsFromTheGatesCreation) {
  tester.pump(100s);
  show();
  tester.pump(18s);
  EXPECT_EQ(reports, (std::vector<Report>{{"stuck", "session restore", 18000}}));
}

TEST_F(StartupGateTest, AGateRemovedBeforeTheStartFinishesStaysQuiet) {
  show();
  tester.pumpWidget(box("elsewhere", 0xFF000000));
  tester.pump(30s);
  startup.complete();
  tester.pump();
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(shows(named("elsewhere")));
}

class StartupRecoveryScreenTest : public ::testing::Test {
 protected:
  StartupRecoveryScreenTest() { useAppAssets(tester); }
  WidgetTester tester;
};

TEST_F(StartupRecoveryScreenTest, BuiltWithoutTheAppsTextsItShowsItsOwnEnglish) {
  tester.pumpWidget(StartupRecoveryScreen::create({}));
  for (const char* text : {"Continue", "Retry", "Reset network", "Contact support", "Starting takes longer than usual"}) {
    EXPECT_EQ(find::text(text).count(), 1u) << text;
  }
}

TEST_F(StartupRecoveryScreenTest, UnderTheAppsTextsItUsesThem) {
  const auto texts = toolkit::l10n::Translations::parse(R"({"continue": "Weiter", "retry": "Erneut"})");
  const auto de = std::make_shared<const toolkit::l10n::Localizations>(
      toolkit::l10n::Locale("de"), texts, toolkit::l10n::Locale("en"), toolkit::l10n::Translations());
  tester.pumpWidget(Localizations::create({.localizations = de, .child = StartupRecoveryScreen::create({})}));
  EXPECT_EQ(find::text("Weiter").count(), 1u);
  EXPECT_EQ(find::text("Erneut").count(), 1u);
  EXPECT_EQ(find::text("startup_stuck_reset_network").count(), 1u) << "a missing text shows its key";
}

TEST_F(StartupRecoveryScreenTest, ShownOnItsOwnItBringsTheAppsTheme) {
  const ThemeData* seen = nullptr;
  tester.pumpWidget(StartupRecoveryScreen::create({}));
  seen = &Theme::of(tester.element(find::byKey(StartupRecoveryScreen::continueButtonKey())));
  EXPECT_TRUE(*seen == appThemeData());
  EXPECT_FALSE(*seen == ThemeData::fallback());
}

TEST_F(StartupRecoveryScreenTest, TheTitleStaysWhereItIsWhenThePanelTurnsBusy) {
  tester.pumpWidget(StartupRecoveryScreen::create({.onResetNetwork = [] {}}));
  const Rect idle = tester.getRect(find::text("Starting takes longer than usual"));
  const Rect idleButton = tester.getRect(find::byKey(StartupRecoveryScreen::continueButtonKey()));
  tester.pumpWidget(StartupRecoveryScreen::create({.onResetNetwork = [] {}, .busy = true}));
  tester.pump(100ms);
  ASSERT_EQ(find::byKey(StartupRecoveryScreen::busyIndicatorKey()).count(), 1u);
  EXPECT_EQ(tester.getRect(find::text("Starting takes longer than usual")), idle);
  EXPECT_EQ(tester.getRect(find::byKey(StartupRecoveryScreen::continueButtonKey())), idleButton);
}

TEST_F(StartupGateTest, TheSplashAndTheRecoveryScreenStandUnderTheAppsTheme) {
  show();
  EXPECT_TRUE(Theme::of(tester.element(find::byKey(named("splash")))) == appThemeData());
  tester.pump(18s);
  ASSERT_TRUE(showsRecovery());
  EXPECT_TRUE(Theme::of(tester.element(find::byKey(StartupRecoveryScreen::retryButtonKey()))) == appThemeData());
  startup.complete();
  tester.pumpAndSettle();
  ASSERT_TRUE(showsApp());
}

TEST_F(StartupGateTest, AResetThatCouldNotStopEverythingSaysWhatAndKeepsTheRecoveryScreen) {
  show();
  tester.pump(18s);
  press(StartupRecoveryScreen::resetNetworkButtonKey());
  reset->complete(NetworkResetReport{.unconfirmed = {{.name = "WireGuard"}, {.name = kResetHoldNameKey, .translated = true}}});
  tester.idle();
  tester.pump();
  ASSERT_TRUE(showsRecovery());
  EXPECT_FALSE(shows(StartupRecoveryScreen::busyIndicatorKey()));
  EXPECT_TRUE(enabled(StartupRecoveryScreen::resetNetworkButtonKey()));
  // The screen's own English: the product name as it is, the hold in words.
  EXPECT_EQ(find::text("Not confirmed stopped: WireGuard, the traffic hold. You can try again.").count(), 1u);
  tester.pump(30s);
  EXPECT_EQ(reports.size(), 2u) << "no new timer: the user chooses what comes next";
  press(StartupRecoveryScreen::retryButtonKey());
  EXPECT_TRUE(showsSplash());
  tester.pump(18s);
  ASSERT_TRUE(showsRecovery());
  EXPECT_FALSE(shows(StartupRecoveryScreen::notStoppedKey())) << "retry forgets the last reset";
}

TEST_F(StartupRecoveryScreenTest, BeforeTheRootItShowsTheTranslationServicesTexts) {
  const auto texts = toolkit::l10n::Translations::parse(R"({"continue": "Weiter", "retry": "Erneut"})");
  const auto de = std::make_shared<const toolkit::l10n::Localizations>(
      toolkit::l10n::Locale("de"), texts, toolkit::l10n::Locale("en"), toolkit::l10n::Translations());
  tester.pumpWidget(StartupRecoveryScreen::create({.translations = [de] { return de; }}));
  EXPECT_EQ(find::text("Weiter").count(), 1u);
  EXPECT_EQ(find::text("Erneut").count(), 1u);
}

struct LogoCase {
  Size window;
  double side;
};

class StartupRecoveryLogoTest : public ::testing::TestWithParam<LogoCase> {};

TEST_P(StartupRecoveryLogoTest, TheLogoIsAThirdOfTheShorterSideAtMost128) {
  WidgetTester tester(WidgetTesterOptions{.size = GetParam().window});
  useAppAssets(tester);
  tester.pumpWidget(StartupRecoveryScreen::create({}));
  const Rect logo = tester.getRect(find::byKey(StartupRecoveryScreen::logoKey()));
  EXPECT_DOUBLE_EQ(logo.width(), GetParam().side);
  EXPECT_DOUBLE_EQ(logo.height(), GetParam().side);
  // Small windows scroll rather than cut the buttons off: the last one is still there.
  EXPECT_EQ(find::byKey(StartupRecoveryScreen::supportButtonKey()).count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Windows, StartupRecoveryLogoTest,
                         ::testing::Values(LogoCase{{300, 600}, 100}, LogoCase{{600, 300}, 100},
                                           LogoCase{{1200, 900}, 128}, LogoCase{{384, 720}, 128}));

TEST(StartupRecoveryScreenLayout, OnAWideWindowTheColumnIs360WideAndCentred) {
  WidgetTester tester(WidgetTesterOptions{.size = {1000, 800}});
  useAppAssets(tester);
  tester.pumpWidget(StartupRecoveryScreen::create({}));
  const Rect button = tester.getRect(find::byKey(StartupRecoveryScreen::continueButtonKey()));
  EXPECT_LE(button.width(), 360.0 + 0.5);
  EXPECT_GE(button.width(), 340.0);
  EXPECT_NEAR(button.left + button.width() / 2, 500.0, 1.0);
}

// The gate as people see it, in every look: the splash, then the recovery screen, idle
// and busy.
TEST(StartupGateScreenshots, SplashAndRecoveryScreen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    screen_testing::AppScreen screen(look);
    WidgetTester& tester = screen.tester();
    async::Completer<void> startup;
    async::Completer<NetworkResetReport> reset;
    screen.showBare(StartupGate::create({.startup = [&] { return startup.future(); },
                                         .app = [](BuildContext&) { return SizedBox::expand(); },
                                         .resetNetwork = [&] { return reset.future(); },
                                         .currentStep = [] { return std::string("session restore"); }}));
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("startup_gate_splash") << "\n";
    tester.pump(18s);
    tester.pumpAndSettle();
    ASSERT_EQ(find::byType<StartupRecoveryScreen>().count(), 1u);
    screen.waitForImages();
    // The shipped texts, not the screen's own English.
    EXPECT_EQ(find::text(screen.texts()->tr(StartupRecoveryScreen::kTitleKey)).count(), 1u);
    std::cout << "screenshot: " << screen.screenshot("startup_gate_recovery") << "\n";
    tester.tap(find::byKey(StartupRecoveryScreen::resetNetworkButtonKey()));
    tester.pump(600ms);
    std::cout << "screenshot: " << screen.screenshot("startup_gate_recovery_busy") << "\n";
    reset.complete(NetworkResetReport{.unconfirmed = {{.name = "WireGuard"}, {.name = kResetHoldNameKey, .translated = true}}});
    tester.pumpAndSettle();
    ASSERT_EQ(find::byKey(StartupRecoveryScreen::notStoppedKey()).count(), 1u);
    screen.waitForImages();
    std::cout << "screenshot: " << screen.screenshot("startup_gate_recovery_not_stopped") << "\n";
    startup.complete();
    tester.pumpAndSettle();
    screen.expectCleanAssets();
  }
}

// The recovery screen in every language the app ships, at the window's 400 x 720: each of
// its buttons lies whole inside the window, none cut off by its bottom edge.
TEST(StartupGateScreenshots, TheRecoveryScreensButtonsFitTheWindowInEveryLanguage) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const char* language : {"ar", "de", "en", "es", "fr", "id", "it", "pt", "ru", "tr", "ur", "zh"}) {
    SCOPED_TRACE(language);
    screen_testing::AppScreen screen({language, 1});
    screen.showBare(StartupRecoveryScreen::create({.onContinue = [] {}, .onRetry = [] {}, .onResetNetwork = [] {},
                                                   .onSupport = [] {}}));
    screen.tester().pump();
    for (const KeyRef& button : {StartupRecoveryScreen::continueButtonKey(), StartupRecoveryScreen::retryButtonKey(),
                                 StartupRecoveryScreen::resetNetworkButtonKey(), StartupRecoveryScreen::supportButtonKey()}) {
      const Rect r = screen.tester().getRect(find::byKey(button));
      EXPECT_GE(r.top, -0.5);
      EXPECT_LE(r.bottom, 720 + 0.5) << "cut off by the window's bottom edge";
    }
  }
}

}  // namespace
}  // namespace korvel::app
