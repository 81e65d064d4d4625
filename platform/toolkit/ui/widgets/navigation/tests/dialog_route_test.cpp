#include "platform/toolkit/ui/widgets/navigation/dialog_route.h"

#include <gtest/gtest.h>

#include <any>
#include <string>

#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/navigation/tests/navigator_test_app.h"

namespace korvel::toolkit::ui {
namespace {

using navtest::button;
using navtest::key;

class DialogTest : public navtest::NavigatorApp {
 protected:
  async::Future<std::any> open(bool dismissible) {
    show();
    auto result = showDialog(topContext("/"), {.builder = [](BuildContext& context) -> WidgetPtr {
                                                 return button("ok", [&context] { Navigator::of(context).pop(std::any(std::string("ok"))); }, 120);
                                               },
                                               .barrierDismissible = dismissible});
    tester.pumpAndSettle();
    return result;
  }
};

TEST_F(DialogTest, TappingOutsideADismissibleDialogClosesItWithoutAValue) {
  auto result = open(true);
  EXPECT_TRUE(tappable("ok"));
  // Centred in the view.
  EXPECT_EQ(tester.getCenter(find::byKey(key("ok"))), Offset(200, 360));
  tester.tapAt({20, 20});
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_FALSE(result.value().has_value());
  EXPECT_FALSE(shown("ok"));
  // The tap went to the barrier, not to the page under it.
  EXPECT_EQ(taps["/"], 0);
  tester.tap(find::byKey(key("/")));
  EXPECT_EQ(taps["/"], 1);
}

TEST_F(DialogTest, AButtonInTheDialogPopsItWithItsValue) {
  auto result = open(true);
  tester.tap(find::byKey(key("ok")));
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(routeResultAs<std::string>(result.value()), "ok");
  EXPECT_FALSE(shown("ok"));
}

TEST_F(DialogTest, ANonDismissibleDialogStaysAndStillBlocksThePage) {
  auto result = open(false);
  tester.tapAt({20, 20});
  tester.pumpAndSettle();
  EXPECT_FALSE(result.isReady());
  EXPECT_TRUE(tappable("ok"));
  EXPECT_EQ(taps["/"], 0);
  tester.tap(find::byKey(key("ok")));
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(routeResultAs<std::string>(result.value()), "ok");
}

TEST_F(DialogTest, EscapeClosesTheDialogButNotTheFirstPage) {
  auto result = open(true);
  EXPECT_TRUE(tester.sendKeyEvent(LogicalKey::escape));
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_FALSE(shown("ok"));
  EXPECT_FALSE(tester.sendKeyEvent(LogicalKey::escape));
  tester.pumpAndSettle();
  EXPECT_TRUE(tappable("/"));
}

TEST_F(DialogTest, TheDialogFadesInAndTheBarrierDarkens) {
  show();
  showDialog(topContext("/"), {.builder = [](BuildContext&) { return button("ok", [] {}); }}).ignore();
  tester.pump();
  auto* route = dynamic_cast<ModalRoute*>(nav().currentRoute().get());
  ASSERT_NE(route, nullptr);
  tester.pump(70ms);
  const double mid = route->animation()->value();
  EXPECT_GT(mid, 0.2);
  EXPECT_LT(mid, 0.8);
  auto& opacity = tester.widget<Opacity>(find::byType<Opacity>().last());
  EXPECT_DOUBLE_EQ(opacity.props.opacity, mid);
  tester.pumpAndSettle();
  EXPECT_EQ(route->animation()->value(), 1.0);
}

}  // namespace
}  // namespace korvel::toolkit::ui
