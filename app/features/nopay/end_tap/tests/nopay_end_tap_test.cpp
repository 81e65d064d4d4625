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

TEST_F(NopayEndTapTest, ATapOutsideAPurchasePageParksTheKindAndGoesBackToTheFirstRoute) {
  int heard = 0;
  toolkit::async::ListenerHandle listening = NopayEndTap::pending().addScopedListener([&] { ++heard; });
  push("Settings Page");
  push("Tray Settings");
  NopayEndTap::tapped("end_keep");
  tester.pumpAndSettle();
  EXPECT_EQ(nav().history().size(), 1u);
  EXPECT_EQ(NopayEndTap::pending().value(), "end_keep");
  EXPECT_FALSE(NopayEndTap::tappedInPurchase());

  // A second tap replaces the one not yet taken, and is heard even with the same kind.
  NopayEndTap::tapped("warn");
  NopayEndTap::tapped("warn");
  EXPECT_EQ(heard, 3);
  EXPECT_EQ(NopayEndTap::take(), "warn");
  EXPECT_EQ(NopayEndTap::take(), std::nullopt);
  EXPECT_FALSE(NopayEndTap::pending().value());
}

TEST_F(NopayEndTapTest, ATapOnAPurchasePageLeavesTheNavigatorAlone) {
  struct Case {
    const char* page;
    bool purchase;
  };
  for (const Case& c : {Case{"Subscription Page", true}, Case{"Add New Server Page", true},
                        Case{"Gift Purchase Page", true}, Case{"Nopay Home", false}, Case{"Subscription", false}}) {
    SCOPED_TRACE(c.page);
    push(c.page);
    push("Settings Page");
    NopayEndTap::tapped("end_extend");
    tester.pumpAndSettle();
    EXPECT_EQ(NopayEndTap::tappedInPurchase(), c.purchase);
    EXPECT_EQ(nav().history().size(), c.purchase ? 3u : 1u);
    EXPECT_EQ(NopayEndTap::take(), "end_extend");
    nav().popUntil([](const Route& route) { return route.isFirst(); });
    tester.pumpAndSettle();
  }
}

TEST_F(NopayEndTapTest, TheStackFollowsPopsRemovalsAndReplacements) {
  push("Subscription Page");
  nav().pop();
  tester.pumpAndSettle();
  EXPECT_FALSE(NopayEndTap::routes()->has()) << "a closed purchase page no longer counts";

  push("Settings Page");
  nav().pushReplacement(MyNavigator::rightRoute("Gift Purchase Page", page())).ignore();
  tester.pumpAndSettle();
  EXPECT_EQ(NopayEndTap::routes()->names(), (std::vector<std::string>{"/", "Gift Purchase Page"}));
  EXPECT_TRUE(NopayEndTap::routes()->has());

  push("Tray Settings");
  const RoutePtr gift = nav().history()[1];  // a copy: removeRoute erases the history entry
  nav().removeRoute(gift);
  tester.pumpAndSettle();
  EXPECT_EQ(NopayEndTap::routes()->names(), (std::vector<std::string>{"/", "Tray Settings"}));
  EXPECT_FALSE(NopayEndTap::routes()->has());
}

}  // namespace
}  // namespace korvel::app
