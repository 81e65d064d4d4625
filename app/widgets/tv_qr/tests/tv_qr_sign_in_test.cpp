#include "app/widgets/tv_qr/tv_qr_sign_in.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tv/tv_shell.h"
#include "app/widgets/tv_qr/qr_code_view.h"
#include "app/widgets/tv_qr/qr_matrix.h"
#include "app/widgets/tv_qr/tests/fake_device_links.h"
#include "platform/toolkit/l10n/translations.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using namespace std::chrono_literals;
namespace async = toolkit::async;
namespace l10n = toolkit::l10n;
using testing::sampleLink;

std::shared_ptr<const l10n::Localizations> englishTexts() {
  const auto texts = l10n::Translations::parse(R"({
    "tv_qr_title": "Sign in with your phone",
    "tv_qr_subtitle": "Use a phone on which you are already signed in to Korvel VPN.",
    "tv_qr_step_scan": "Scan the QR code with your phone's camera",
    "tv_qr_step_confirm": "Confirm the sign-in on your phone",
    "tv_qr_or_code": "Or open the link and enter this code",
    "tv_qr_waiting": "Waiting for confirmation…",
    "tv_qr_denied": "The sign-in was declined on the phone.",
    "tv_qr_failed": "Could not get a sign-in code. Check the connection and try again.",
    "tv_qr_new_code": "New code",
    "login_qr_expires_in": "The code expires in {time}",
    "login_qr_waiting": "Waiting for your phone…"
  })");
  return std::make_shared<const l10n::Localizations>(l10n::Locale("en"), texts, l10n::Locale("en"), texts);
}

// A fixed stand-in for the QR library where the build lacks it: finder squares in three
// corners and a checker pattern between them.
std::optional<QrMatrix> patternMatrix(std::string_view) {
  QrMatrix m{.size = 25, .modules = std::vector<bool>(25 * 25)};
  auto finder = [&](int ox, int oy) {
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 7; ++x) {
        const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
        const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
        m.modules[(oy + y) * 25 + ox + x] = ring || core;
      }
  };
  for (int y = 8; y < 25; ++y)
    for (int x = 8; x < 25; ++x) m.modules[y * 25 + x] = ((x * 7 + y * 3) % 5) < 2;
  finder(0, 0);
  finder(18, 0);
  finder(0, 18);
  return m;
}

WidgetPtr onScreen(WidgetPtr child) {
  return Localizations::create({.localizations = englishTexts(),
                                .child = ColoredBox::create({.color = KorvelPalette::base,
                                                             .child = Center::create({.child = Padding::create({
                                                                 .padding = EdgeInsets::all(16),
                                                                 .child = std::move(child)})})})});
}

class TvQrSignInTest : public ::testing::Test {
 protected:
  TvQrSignInTest() { MyAPI::reset(); }
  ~TvQrSignInTest() override { MyAPI::reset(); }

  void show(QrSignInLayout layout) {
    tester.pumpWidget(onScreen(TvQrSignIn::create({.onSignedIn = [this] { ++signedIn; },
                                                    .deviceName = "Living room TV",
                                                    .layout = layout})));
    tester.pump();
  }
  bool shows(const std::string& text) { return find::text(text).count() == 1; }

  static std::unique_ptr<WidgetTester> makeTester(Size size = Size(400, 720)) {
    text_testing::ensureGuiApplication();
    return std::make_unique<WidgetTester>(WidgetTesterOptions{.size = size, .fonts = text_testing::testFontRegistry()});
  }

  std::unique_ptr<WidgetTester> owned = makeTester();
  WidgetTester& tester = *owned;
  async::Executor::Scope scope{tester.executor()};
  ScopedQrEncoder encoder{patternMatrix};
  testing::FakeDeviceLinks links;
  int signedIn = 0;
};

TEST_F(TvQrSignInTest, TheTvCardShowsLoadingThenTheCodeWithItsSteps) {
  show(QrSignInLayout::tv);
  EXPECT_TRUE(shows("Sign in with your phone"));
  EXPECT_EQ(find::byKey(TvQrSignIn::loadingKey()).count(), 1u);
  ASSERT_EQ(links.starts.size(), 1u);
  EXPECT_EQ(links.starts[0].deviceName, "Living room TV");

  links.starts[0].reply.complete(sampleLink("L1", "K7Q-4MZ"));
  tester.pump();
  EXPECT_EQ(find::byKey(TvQrSignIn::loadingKey()).count(), 0u);
  EXPECT_EQ(tester.getSize(find::byType<QrCodeView>()), Size(TvQrSignIn::kTvQrSize, TvQrSignIn::kTvQrSize));
  EXPECT_EQ(tester.widget<QrCodeView>(find::byType<QrCodeView>()).props.data, "https://korvel.test/link?c=L1");
  for (const char* text : {"Use a phone on which you are already signed in to Korvel VPN.",
                           "Scan the QR code with your phone's camera", "Confirm the sign-in on your phone",
                           "Or open the link and enter this code", "K7Q-4MZ", "Waiting for confirmation…"}) {
    EXPECT_TRUE(shows(text)) << text;
  }
  EXPECT_LE(tester.getSize(find::byType<TvQrSignIn>()).width, TvQrSignIn::kTvCardMaxWidth);
}

TEST_F(TvQrSignInTest, ThePageLayoutShowsOnlyTheBodyWithAClock) {
  links.startAnswers.push_back(sampleLink("L1", "K7Q-4MZ", 245s));
  links.pollAnswer = "pending";
  show(QrSignInLayout::page);
  tester.pump();
  EXPECT_FALSE(shows("Sign in with your phone"));
  EXPECT_EQ(tester.getSize(find::byType<QrCodeView>()), Size(TvQrSignIn::kPageQrSize, TvQrSignIn::kPageQrSize));
  EXPECT_TRUE(shows("The code expires in 4:05"));
  EXPECT_TRUE(shows("Waiting for your phone…"));
  tester.pump(5s);
  EXPECT_TRUE(shows("The code expires in 4:00"));
}

TEST_F(TvQrSignInTest, ADenialShowsTheNewCodeButtonWhichTakesTheFocus) {
  links.startAnswers = {sampleLink("L1"), sampleLink("L2", "NEW-CODE")};
  links.pollAnswers = {"denied"};
  links.pollAnswer = "pending";
  show(QrSignInLayout::tv);
  tester.pump(2s);
  tester.pump();
  EXPECT_TRUE(shows("The sign-in was declined on the phone."));
  ASSERT_EQ(find::byKey(TvQrSignIn::newCodeButtonKey()).count(), 1u);
  EXPECT_TRUE(shows("New code"));
  EXPECT_EQ(links.starts.size(), 1u);

  // The remote's OK key reaches the button without any navigation first.
  EXPECT_TRUE(tester.sendKeyEvent(LogicalKey::enter));
  tester.pump();
  ASSERT_EQ(links.starts.size(), 2u);
  EXPECT_EQ(links.starts[1].secret, "secret-2");
  EXPECT_TRUE(shows("NEW-CODE"));
}

TEST_F(TvQrSignInTest, AFailedStartOffersANewCode) {
  links.startAnswers = {std::nullopt, sampleLink("L2", "SECOND")};
  show(QrSignInLayout::page);
  tester.pump();
  EXPECT_TRUE(shows("Could not get a sign-in code. Check the connection and try again."));
  tester.tap(find::byKey(TvQrSignIn::newCodeButtonKey()));
  tester.pump();
  tester.pump();
  EXPECT_TRUE(shows("SECOND"));
}

TEST_F(TvQrSignInTest, AnApprovalCallsOnSignedInOnce) {
  links.startAnswers.push_back(sampleLink("L1"));
  links.pollAnswers = {"pending", "approved"};
  show(QrSignInLayout::tv);
  tester.pump(10s);
  EXPECT_EQ(signedIn, 1);
  EXPECT_EQ(links.polls.size(), 2u);
}

TEST_F(TvQrSignInTest, PoppingTheScreenCancelsTheAttemptAndALateApprovalIsIgnored) {
  links.startAnswers.push_back(sampleLink("L1"));
  auto navigatorKey = GlobalKey::make("navigator");
  tester.pumpWidget(Localizations::create({.localizations = englishTexts(),
                                           .child = Navigator::create({
                                               .key = navigatorKey,
                                               .routes = {{"/", [](BuildContext&) { return SizedBox::expand(); }}},
                                           })}));
  NavigatorState& navigator = *navigatorKey->currentState<NavigatorState>();
  navigator.push(PageRoute::make({.builder = [this](BuildContext&) {
    return onScreen(TvQrSignIn::create({.onSignedIn = [this] { ++signedIn; }, .deviceName = "TV"}));
  }})).ignore();
  tester.pump(500ms);
  tester.pump(2s);
  ASSERT_EQ(links.polls.size(), 1u);
  const AuthenticationAttempt attempt = links.polls[0].attempt;

  navigator.pop();
  tester.pump();
  EXPECT_TRUE(attempt.cancelled()) << "cancelled at the pop, before the exit animation ends";
  EXPECT_EQ(find::byType<TvQrSignIn>().count(), 1u) << "still on its way out";
  links.polls[0].reply.complete("approved");
  tester.pump(1s);
  tester.pump(1s);
  EXPECT_EQ(find::byType<TvQrSignIn>().count(), 0u);
  EXPECT_EQ(signedIn, 0);
  EXPECT_EQ(links.polls.size(), 1u);
}

TEST(QrCountdownTest, ReadsMinutesAndTwoDigitSeconds) {
  const std::pair<int, const char*> cases[] = {{245, "4:05"}, {300, "5:00"}, {59, "0:59"}, {0, "0:00"},
                                               {-3, "0:00"}, {600, "10:00"}, {61, "1:01"}};
  for (const auto& [seconds, text] : cases) EXPECT_EQ(formatQrCountdown(seconds), text) << seconds;
}

// The TV card as people see it inside the TV frame, and the page layout, written as PNGs.
void screenshot(QrSignInLayout layout, Size size, const std::string& name) {
  MyAPI::reset();
  text_testing::ensureGuiApplication();
  WidgetTester tester(WidgetTesterOptions{.size = size, .fonts = text_testing::testFontRegistry()});
  async::Executor::Scope scope{tester.executor()};
  testing::FakeDeviceLinks links;
  links.startAnswers = {sampleLink("8f3c2a", "K7Q-4MZ", 245s)};
  links.pollAnswer = "pending";
  const bool tv = layout == QrSignInLayout::tv;
  if (tv) TvDevice::adoptLaunchArguments({"--television"});
  WidgetPtr view = onScreen(TvQrSignIn::create({.deviceName = "TV", .layout = layout}));
  tester.pumpWidget(tv ? TvShell::create({.child = std::move(view)}) : std::move(view));
  tester.pump(100ms);
  tester.pump(100ms);
  std::cout << "screenshot: " << tester.screenshot(name) << "\n";
  EXPECT_EQ(find::text("K7Q-4MZ").count(), 1u);
  TvDeviceTesting::reset();
  MyAPI::reset();
}

TEST(TvQrSignInScreenshots, TvCardInTheTvFrame) { screenshot(QrSignInLayout::tv, Size(1280, 720), "tv_qr_sign_in_tv"); }

TEST(TvQrSignInScreenshots, PageLayout) { screenshot(QrSignInLayout::page, Size(400, 720), "tv_qr_sign_in_page"); }

}  // namespace
}  // namespace korvel::app
