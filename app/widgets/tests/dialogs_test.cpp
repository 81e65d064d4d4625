#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/widgets/buttons.h"
#include "app/widgets/dialogs.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
namespace async = toolkit::async;
using widget_testing::Reports;

KeyRef named(const std::string& name) { return ValueKey<std::string>::make(name); }

class DialogsTest : public ::testing::Test {
 public:
  void SetUp() override {
    text_testing::ensureGuiApplication();
    tester.pumpWidget(widget_testing::app(
        ColoredBox::create({.key = named("page"), .color = Color(0xFF0A1220), .child = SizedBox::expand()}),
        widget_testing::texts({{"cancel", "Cancel"},
                               {"ru_protocol_warning_title", "Protocol warning"},
                               {"ru_protocol_warning_body", "May be blocked"},
                               {"ru_protocol_warning_keep_draxo", "Keep DRAXO"},
                               {"ru_protocol_warning_switch_draxo", "Switch to DRAXO"},
                               {"ru_protocol_warning_continue", "Continue anyway"}})));
    tester.pumpAndSettle();
  }
  BuildContext& page() { return tester.element(find::byKey(named("page"))); }

  async::Future<std::optional<bool>> confirm(AppConfirmDialogRequest request) {
    auto answer = showAppConfirmDialog(page(), std::move(request));
    tester.pumpAndSettle();
    return answer;
  }
  std::optional<bool> settle(async::Future<std::optional<bool>>& answer) {
    tester.pumpAndSettle();
    EXPECT_TRUE(answer.isReady());
    return answer.isReady() ? answer.value() : std::optional<bool>(false);
  }
  // A tap on the barrier, far from the centred dialog.
  void tapOutside() { tester.tapAt({8, 8}); }

  WidgetTester tester;
  async::Executor::Scope scope{tester.executor()};
  Reports reports;
};

AppConfirmDialogRequest logoutRequest() {
  return {.title = "Log out?", .message = "You will be signed out.", .confirmText = "Log out",
          .confirmKey = named("logout-confirm")};
}

struct ConfirmCase {
  std::string name;
  bool danger;
  // What the user does once the dialog is up.
  std::function<void(DialogsTest&)> act;
  std::optional<bool> expected;
};

class ConfirmDialogAnswerTest : public DialogsTest, public ::testing::WithParamInterface<ConfirmCase> {};

TEST_P(ConfirmDialogAnswerTest, AnswersItsFixedResult) {
  AppConfirmDialogRequest request = logoutRequest();
  request.danger = GetParam().danger;
  auto answer = confirm(request);
  GetParam().act(*this);
  EXPECT_EQ(settle(answer), GetParam().expected);
  EXPECT_FALSE(find::text("You will be signed out.").exists());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConfirmDialogAnswerTest,
    ::testing::Values(
        ConfirmCase{"confirm", false, [](DialogsTest& t) { t.tester.tap(find::byKey(named("logout-confirm"))); }, true},
        ConfirmCase{"confirm_danger", true, [](DialogsTest& t) { t.tester.tap(find::byKey(named("logout-confirm"))); },
                    true},
        ConfirmCase{"cancel", false, [](DialogsTest& t) { t.tester.tap(find::text("Cancel")); }, false},
        ConfirmCase{"tap_outside", false, [](DialogsTest& t) { t.tapOutside(); }, std::nullopt},
        ConfirmCase{"system_back", true,
                    [](DialogsTest& t) { Navigator::of(t.page()).maybePop(); }, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST_F(DialogsTest, ThePlainConfirmIsThePrimaryButtonAndRecordsItsPress) {
  auto answer = confirm(logoutRequest());
  EXPECT_TRUE(find::text("LOG OUT").exists());
  EXPECT_EQ(find::descendant(find::byType<PrimaryTextButton>(), find::text("LOG OUT")).count(), 1u);
  EXPECT_EQ(tester.getSize(find::byType<PrimaryTextButton>()).height, 48);
  tester.tap(find::byKey(named("logout-confirm")));
  EXPECT_EQ(settle(answer), true);
  ASSERT_EQ(reports.events.size(), 1u);
  EXPECT_EQ(reports.events[0].name, "ui_action");
}

TEST_F(DialogsTest, TheDangerConfirmIsAFilledButtonWithAnUpperCasedLabel) {
  AppConfirmDialogRequest request = logoutRequest();
  request.danger = true;
  request.cancelText = "Keep me signed in";
  auto answer = confirm(request);
  EXPECT_TRUE(find::text("LOG OUT").exists());
  EXPECT_FALSE(find::byType<PrimaryTextButton>().exists());
  EXPECT_EQ(tester.getSize(find::byKey(named("logout-confirm"))).height, 46);
  EXPECT_TRUE(find::text("Keep me signed in").exists());
  tester.tap(find::text("Keep me signed in"));
  EXPECT_EQ(settle(answer), false);
  EXPECT_TRUE(reports.events.empty());
}

TEST_F(DialogsTest, ASecondPressWhileTheDialogClosesLeavesTheRouteUnderItInPlace) {
  auto under = confirm({.title = "Under", .message = "The route under the dialog", .confirmText = "Ok",
                        .confirmKey = named("under-confirm")});
  AppConfirmDialogRequest request = logoutRequest();
  request.danger = true;
  auto answer = confirm(request);
  // Two presses in one go (a key repeat, a reader's double action): only the first closes.
  const std::function<void()> press = tester.widget<FilledButton>(find::byKey(named("logout-confirm"))).props.onPressed;
  press();
  press();
  EXPECT_EQ(settle(answer), true);
  EXPECT_FALSE(under.isReady());
  EXPECT_TRUE(find::text("The route under the dialog").exists());
}

TEST_F(DialogsTest, WithoutCancelOnlyTheConfirmIsShownAndDismissingStillAnswersNone) {
  AppConfirmDialogRequest request = logoutRequest();
  request.showCancel = false;
  auto answer = confirm(request);
  EXPECT_FALSE(find::text("Cancel").exists());
  EXPECT_TRUE(find::byKey(named("logout-confirm")).exists());
  tapOutside();
  EXPECT_EQ(settle(answer), std::nullopt);
}

struct RuCase {
  std::string name;
  bool currentIsDraxo;
  std::string keepLabel;
};

class RuWarningTest : public DialogsTest, public ::testing::WithParamInterface<RuCase> {};

TEST_P(RuWarningTest, TheDraxoButtonAnswersFalseWhicheverLabelItShows) {
  auto answer = showRuProtocolWarningDialog(page(), GetParam().currentIsDraxo);
  tester.pumpAndSettle();
  EXPECT_TRUE(find::byKey(named(RuProtocolWarningDialog::kDialogKey)).exists());
  const Finder keep = find::byKey(named(RuProtocolWarningDialog::kKeepDraxoKey));
  EXPECT_EQ(find::descendant(keep, find::text(GetParam().keepLabel)).count(), 1u);
  tester.tap(keep);
  EXPECT_EQ(settle(answer), false);
}

TEST_P(RuWarningTest, ContinueAnswersTrueAndDismissingAnswersNone) {
  auto answer = showRuProtocolWarningDialog(page(), GetParam().currentIsDraxo);
  tester.pumpAndSettle();
  tester.tap(find::byKey(named(RuProtocolWarningDialog::kContinueKey)));
  EXPECT_EQ(settle(answer), true);

  auto dismissed = showRuProtocolWarningDialog(page(), GetParam().currentIsDraxo);
  tester.pumpAndSettle();
  tapOutside();
  EXPECT_EQ(settle(dismissed), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Labels, RuWarningTest,
                         ::testing::Values(RuCase{"current_draxo", true, "Keep DRAXO"},
                                           RuCase{"current_other", false, "Switch to DRAXO"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace korvel::app
