#include "app/features/nopay/end_tap/nopay_end_tap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utils/navigation/my_navigator.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

WidgetPtr page() { return ColoredBox::create({.color = Color(0xFF2050A0), .child = SizedBox::expand()}); }

class NopayEndTapTest : public ::testing::Test {
 protected:
  NopayEndTapTest() {
    NopayEndTap::reset();
    NopayEndTap::setRootNavigator([this] { return navKey->currentState<NavigatorState>(); });
    tester.pumpWidget(Navigator::create({.key = navKey,
                                         .routes = {{"/", [](BuildContext&) { return page(); }}},
                                         .observers = {NopayEndTap::routes()}}));
  }
  ~NopayEndTapTest() override { NopayEndTap::reset(); }

  void push(const std::string& name) {
    nav().push(MyNavigator::rightRoute(name, page())).ignore();
    tester.pumpAndSettle();
  }
  NavigatorState& nav() { return *navKey->currentState<NavigatorState>(); }

  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  GlobalKeyRef navKey = GlobalKey::make("root navigator");
};

TEST_F(NopayEndTapTest, ATapWithoutATestDriveScreenGoesBackToTheFirstRoute) {
  push("Settings Page");
  push("Tray Settings");
  NopayEndTap::tapped("end_keep");
  tester.pumpAndSettle();
  EXPECT_EQ(nav().history().size(), 1u);
  EXPECT_EQ(NopayEndTap::pendingKind(), "end_keep");
  EXPECT_FALSE(NopayEndTap::screenWasOpen());
}

TEST_F(NopayEndTapTest, ATestDriveScreenStaysAndIsTrackedUntilItCloses) {
  push("Nopay Home");
  push("Settings Page");
  EXPECT_EQ(NopayEndTap::openRoutes(), std::vector<std::string>{"Nopay Home"});
  NopayEndTap::tapped("end_extend");
  tester.pumpAndSettle();
  EXPECT_EQ(nav().history().size(), 3u) << "the open test-drive screen handles the tap";
  EXPECT_TRUE(NopayEndTap::screenWasOpen());

  nav().pop();
  nav().pop();
  tester.pumpAndSettle();
  EXPECT_TRUE(NopayEndTap::openRoutes().empty());
}

}  // namespace
}  // namespace korvel::app
