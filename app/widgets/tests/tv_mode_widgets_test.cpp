#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/primary_text_field.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/trustpilot_review_card.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "app/widgets/tv/tv_full_frame_backdrop.h"
#include "app/widgets/tv/tv_shell.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/overlay/snack_bar.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
namespace async = toolkit::async;

class TvModeWidgetsTest : public ::testing::Test {
 protected:
  TvModeWidgetsTest() {
    text_testing::ensureGuiApplication();
    TvDeviceTesting::reset();
  }
  ~TvModeWidgetsTest() override { TvDeviceTesting::reset(); }

  void show(WidgetPtr w) {
    tester.pumpWidget(Localizations::create({.localizations = widget_testing::texts({}),
                                             .child = SnackBarMessenger::create({.child = Center::create({.child = w})})}));
    tester.pumpAndSettle();
  }
  FocusNode* primaryFocus() { return tester.binding().service<FocusManager>().primaryFocus(); }

  WidgetTester tester;
  async::Executor::Scope scope{tester.executor()};
};

struct AutofocusCase {
  std::string name;
  bool tv;
  bool enabled;
  bool flag;
  bool focused;
};

class TextByIconAutofocusTest : public TvModeWidgetsTest, public ::testing::WithParamInterface<AutofocusCase> {};

TEST_P(TextByIconAutofocusTest, TakesTheFocusOnlyInTvModeWhenEnabledAndAsked) {
  if (GetParam().tv) {
    ASSERT_TRUE(TvDevice::adoptLaunchArguments({"--television"}));
  }
  show(TextByIconButton::create({.label = "Open",
                                 .onPressed = GetParam().enabled ? std::function<void()>([] {}) : nullptr,
                                 .width = 200,
                                 .tvAutofocus = GetParam().flag}));
  EXPECT_EQ(primaryFocus() != nullptr, GetParam().focused);
}

INSTANTIATE_TEST_SUITE_P(Modes, TextByIconAutofocusTest,
                         ::testing::Values(AutofocusCase{"tv_enabled_flag", true, true, true, true},
                                           AutofocusCase{"tv_disabled_flag", true, false, true, false},
                                           AutofocusCase{"tv_enabled_no_flag", true, true, false, false},
                                           AutofocusCase{"desktop_enabled_flag", false, true, true, false}),
                         [](const auto& info) { return info.param.name; });

TEST_F(TvModeWidgetsTest, TheTextFieldCarriesTheRingOnlyInTvMode) {
  auto field = [] {
    return PrimaryTextField::create({.label = "Email", .controller = std::make_shared<TextEditingController>()});
  };
  show(field());
  EXPECT_FALSE(find::byType<TvFocusRing>().exists());
  ASSERT_TRUE(TvDevice::adoptLaunchArguments({"--television"}));
  show(field());
  EXPECT_EQ(tester.widget<TvFocusRing>(find::byType<TvFocusRing>()).props.borderRadius, 30);
}

TEST_F(TvModeWidgetsTest, TheBackdropColourAlternatesFromPaintToPaint) {
  ASSERT_TRUE(TvDevice::adoptLaunchArguments({"--television"}));
  auto sidePixel = [&](Color content) {
    tester.pumpWidget(TvShell::create({.child = ColoredBox::create({.color = content, .child = SizedBox::expand()})}));
    return Color(tester.view().frame().pixel(2, 2));
  };
  const Color first = sidePixel(Color(0xFF336699));
  const Color second = sidePixel(Color(0xFF336698));
  const Color third = sidePixel(Color(0xFF336697));
  EXPECT_NE(first, second);
  EXPECT_EQ(first, third);
  for (Color c : {first, second}) {
    EXPECT_TRUE(c == detail::TvFullFrameBackdrop::kEvenColor || c == detail::TvFullFrameBackdrop::kOddColor) << c;
  }
}

class TrustpilotCardTest : public TvModeWidgetsTest {
 protected:
  ~TrustpilotCardTest() override { TrustpilotReviewCard::setForTesting(std::nullopt, nullptr); }
  void showCard() {
    show(TrustpilotReviewCard::create(
        {.title = "Review", .description = "Tell us", .buttonLabel = "Open", .failureText = "Could not open"}));
  }
  void press() {
    tester.tap(find::text("Open"));
    tester.pumpAndSettle();
  }
};

TEST_F(TrustpilotCardTest, ASuccessfulOpenShowsNothing) {
  std::vector<std::string> opened;
  TrustpilotReviewCard::setForTesting(std::nullopt, [&](std::string url) {
    opened.push_back(url);
    return async::makeReadyFuture(true);
  });
  showCard();
  press();
  EXPECT_EQ(opened, std::vector<std::string>{TrustpilotReviewCard::kDefaultReviewAddress});
  EXPECT_FALSE(find::text("Could not open").exists());
}

struct OpenFailure {
  std::string name;
  std::optional<std::string> address;
  std::function<async::Future<bool>()> answer;
};

class TrustpilotFailureTest : public TrustpilotCardTest, public ::testing::WithParamInterface<OpenFailure> {};

TEST_P(TrustpilotFailureTest, ShowsTheFailureText) {
  int opens = 0;
  TrustpilotReviewCard::setForTesting(GetParam().address, [&](std::string) {
    ++opens;
    return GetParam().answer();
  });
  showCard();
  press();
  EXPECT_TRUE(find::text("Could not open").exists());
  if (GetParam().address) {
    EXPECT_EQ(opens, 0);  // an address that does not parse is never opened
  }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TrustpilotFailureTest,
    ::testing::Values(
        OpenFailure{"nothing_opened", std::nullopt, [] { return async::makeReadyFuture(false); }},
        OpenFailure{"launcher_failed", std::nullopt,
                    [] {
                      return async::makeFailedFuture<bool>(std::make_exception_ptr(std::runtime_error("no browser")));
                    }},
        OpenFailure{"bad_address", "javascript:alert(1)", [] { return async::makeReadyFuture(true); }},
        OpenFailure{"address_with_user", "https://user@review.example/x", [] { return async::makeReadyFuture(true); }}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::app
