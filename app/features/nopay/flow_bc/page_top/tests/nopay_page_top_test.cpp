// The top line of the full-screen pages: the brand at the start and the close button at the
// end in both reading directions, and the close button running its action.

#include "app/features/nopay/flow_bc/page_top/nopay_bc_page_top.h"

#include <gtest/gtest.h>

#include <string>

#include "app/features/nopay/flow_bc/page_top/tests/page_fixture.h"
#include "platform/toolkit/ui/widgets/ambient/localizations.h"

namespace korvel::app {
namespace {

using namespace nopay_page_testing;

TEST(NopayBcPageTopTest, TheBrandStartsTheLineAndTheCloseButtonEndsItInEitherDirection) {
  for (const std::string language : {"en", "ar"}) {
    SCOPED_TRACE(language);
    ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {400, 200}}};
    int closed = 0;
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = screen_testing::shippedTexts(language),
         .child = NopayBcPageTop::create({.onClose = [&closed] { ++closed; }, .closeKey = "top-close"})}));
    tester.pump();
    const double brand = tester.getCenter(ui::find::text(NopayBcPageTop::kBrand)).dx;
    const double close = tester.getCenter(ui::find::byKey(key("top-close"))).dx;
    if (language == "ar") {
      EXPECT_LT(close, brand);
    } else {
      EXPECT_GT(close, brand);
    }
    tester.tap(ui::find::byKey(key("top-close")));
    tester.pump();
    EXPECT_EQ(closed, 1);
  }
}

}  // namespace
}  // namespace korvel::app
