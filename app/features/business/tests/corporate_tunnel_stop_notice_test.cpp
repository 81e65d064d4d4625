// The user is told why the company policy watch stopped a work VPN: the dialog on the
// app's navigator names the reason, and without a navigator only the reason is kept.

#include "app/features/business/corporate_tunnel_stop_notice.h"

#include <gtest/gtest.h>

#include "app/features/business/corporate_activity_notice.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using Reason = CorporatePolicyWatch::StopReason;

// Both notices keep their state in statics that outlive a test, so the fixture clears them before
// and after each one. Without that, a reason or a navigator left by one test could decide the
// result of the next.
class CorporateTunnelStopNoticeTest : public ::testing::Test {
 public:
  void SetUp() override {
    text_testing::ensureGuiApplication();
    CorporateActivityNotice::reset();
    CorporateTunnelStopNotice::latest().setValue(std::nullopt);
    // The page under the key "page" gives withNavigator an element below the app's navigator to
    // start its search from. The texts map holds exactly the strings the expectations look for.
    tester.pumpWidget(widget_testing::app(
        ColoredBox::create({.key = ValueKey<std::string>::make("page"), .color = Color(0xFF0A1220),
                            .child = SizedBox::expand()}),
        widget_testing::texts({{"business_tunnel_stopped_title", "Work VPN disconnected"},
                               {"business_tunnel_stopped_policy_changed", "The company changed this VPN."},
                               {"business_tunnel_stopped_policy_unreachable", "The company policy could not be checked."},
                               {"ok", "OK"}})));
    tester.pumpAndSettle();
  }
  void TearDown() override {
    CorporateActivityNotice::reset();
    CorporateTunnelStopNotice::latest().setValue(std::nullopt);
  }
  // Registers a lookup instead of a navigator, so the page element is searched for when the notice
  // asks. The lambda captures the fixture and must not be called once the test object is gone.
  void withNavigator() {
    CorporateActivityNotice::setRootNavigator([this] {
      return Navigator::maybeOf(tester.element(find::byKey(ValueKey<std::string>::make("page"))));
    });
  }

  // Declared before scope, because scope is built from this tester's executor. Members are
  // destroyed in reverse order, so the scope ends while the executor still exists.
  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  widget_testing::Reports reports;
};

TEST_F(CorporateTunnelStopNoticeTest, TheDialogSaysWhyTheTunnelStopped) {
  withNavigator();
  struct Case {
    Reason reason;
    const char* text;
  };
  const Case cases[] = {{Reason::policyChanged, "The company changed this VPN."},
                        {Reason::policyUnreachable, "The company policy could not be checked."}};
  // Both reasons run in one app, so each round has to close its dialog before the next begins. The
  // title is the same for both, and only the reason's text tells the rounds apart.
  for (const Case& c : cases) {
    CorporateTunnelStopNotice::show(c.reason);
    tester.pumpAndSettle();
    EXPECT_TRUE(find::text("Work VPN disconnected").exists()) << c.text;
    EXPECT_TRUE(find::text(c.text).exists()) << c.text;
    EXPECT_EQ(CorporateTunnelStopNotice::latest().value(), std::optional<Reason>(c.reason));
    tester.tap(find::byKey(ValueKey<std::string>::make("corporate-tunnel-stopped-ok")));
    tester.pumpAndSettle();
    EXPECT_FALSE(find::text(c.text).exists()) << "closed by its button";
  }
}

TEST_F(CorporateTunnelStopNoticeTest, WithoutANavigatorOnlyTheReasonIsKept) {
  // withNavigator is deliberately not called here. The missing title shows that no dialog opened,
  // and the stored value shows that the reason was recorded all the same.
  CorporateTunnelStopNotice::show(Reason::policyUnreachable);
  tester.pumpAndSettle();
  EXPECT_FALSE(find::text("Work VPN disconnected").exists());
  EXPECT_EQ(CorporateTunnelStopNotice::latest().value(), std::optional<Reason>(Reason::policyUnreachable));
}

}  // namespace
}  // namespace korvel::app
