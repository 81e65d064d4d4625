#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"

#include <gtest/gtest.h>

#include <any>
#include <string>

#include "platform/toolkit/ui/widgets/navigation/tests/navigator_test_app.h"

namespace korvel::toolkit::ui {
namespace {

using navtest::button;
using navtest::key;

class BottomSheetTest : public navtest::NavigatorApp {
 protected:
  // A sheet with a 300-high content (a 60 x 60 "pick" button at its top centre).
  async::Future<std::any> open(ModalBottomSheetOptions options, std::optional<Size> view = std::nullopt) {
    show({"/"}, {}, view);
    options.builder = [](BuildContext& context) -> WidgetPtr {
      return SizedBox::create({.key = key("sheet"), .height = 300, .child = Align::create({
          .alignment = Alignment::topCenter,
          .child = button("pick", [&context] { Navigator::of(context).pop(std::any(3)); })})});
    };
    auto result = showModalBottomSheet(topContext("/"), std::move(options));
    tester.pumpAndSettle();
    return result;
  }
};

TEST_F(BottomSheetTest, RisesFromTheBottomAndReturnsThePickedValue) {
  auto result = open({});
  const Rect sheet = tester.getRect(find::byKey(key("sheet")));
  EXPECT_EQ(sheet.bottom, 720);
  EXPECT_EQ(sheet.height(), 300);
  tester.tap(find::byKey(key("pick")));
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_EQ(routeResultAs<int>(result.value()), 3);
  EXPECT_FALSE(shown("sheet"));
}

TEST_F(BottomSheetTest, DraggingDownFarEnoughDismissesAndAShortDragSpringsBack) {
  auto result = open({});
  tester.drag(find::byKey(key("pick")), {0, 60});
  tester.pumpAndSettle();
  EXPECT_FALSE(result.isReady());
  EXPECT_EQ(tester.getRect(find::byKey(key("sheet"))).bottom, 720);

  tester.drag(find::byKey(key("pick")), {0, 220});
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_FALSE(result.value().has_value());
  EXPECT_FALSE(shown("sheet"));
}

TEST_F(BottomSheetTest, AFastFlingDownDismissesBeforeHalfTheSheetIsDown) {
  auto result = open({});
  tester.fling(find::byKey(key("pick")), {0, 150}, 1200);
  // Let go with more than half of it still up: the speed decides.
  tester.pumpAndSettle();
  ASSERT_TRUE(result.isReady());
  EXPECT_FALSE(shown("sheet"));
}

TEST_F(BottomSheetTest, ANonDismissibleSheetIgnoresTheBarrierAndDrags) {
  auto result = open({.isDismissible = false, .enableDrag = false, .showDragHandle = true});
  tester.tapAt({200, 50});
  tester.drag(find::byKey(key("pick")), {0, 250});
  tester.pumpAndSettle();
  EXPECT_FALSE(result.isReady());
  EXPECT_TRUE(tappable("pick"));
  EXPECT_EQ(taps["/"], 0);
  // The content sits at the bottom, the handle (4 high, 12 above and below) over it.
  EXPECT_EQ(tester.getRect(find::byKey(key("sheet"))), Rect::fromLTRB(0, 420, 400, 720));
  EXPECT_TRUE(tester.hitTestPath({200, 720 - 300 - 14}).size() > 0);
}

TEST_F(BottomSheetTest, HeightIsLimitedUnlessScrollControlledAndWidthIsCapped) {
  struct Case {
    bool scrollControlled;
    double expectedHeight;
  };
  for (const Case& c : {Case{false, 720 * 9.0 / 16.0}, Case{true, 720}}) {
    SCOPED_TRACE(c.scrollControlled);
    tester.pumpWidget(SizedBox::shrink());
    show({"/"}, {}, Size(1000, 720));
    showModalBottomSheet(topContext("/"), {.builder = [](BuildContext&) -> WidgetPtr {
                                             return SizedBox::create({.key = key("tall"), .height = 5000});
                                           },
                                           .isScrollControlled = c.scrollControlled})
        .ignore();
    tester.pumpAndSettle();
    const Rect r = tester.getRect(find::byKey(key("tall")));
    EXPECT_DOUBLE_EQ(r.height(), c.expectedHeight);
    EXPECT_EQ(r.width(), 640);
    EXPECT_EQ(r.left, 180);
  }
}

}  // namespace
}  // namespace korvel::toolkit::ui
