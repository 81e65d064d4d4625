// The payment method grid: three tiles to a row at a third of the width, the label and the
// second line each tile shows (a degraded note before a subtitle), the selected tile, taps
// (a degraded method too, nothing while busy), the icon of each method, and the grid as
// people see it in English and Arabic.

#include "app/widgets/checkout/methods/checkout_method_grid.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/korvel_palette.h"
#include "app/widgets/tests/widget_test_support.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/effects/colored_box.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = ui::find;

// Builds a fresh key that equals the widget's own by value, so the tests look tiles up by their
// literal names and notice when a prefix changes.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Four methods, one more than a row holds, so the last one has to wrap. The order matters: the
// layout test takes the first, third and fourth by id.
const std::vector<CheckoutMethod> kInternational = {{"stripe_applepay", "checkout_method_apple_pay"},
                                                    {"stripe_card", "checkout_method_card"},
                                                    {"paypal", "checkout_method_paypal"},
                                                    {"cryptomus", "checkout_method_crypto"}};
// Six methods fill two rows. "payssion_mirpay_ru" has no icon of its own and so shows the fallback
// among the others.
const std::vector<CheckoutMethod> kRussian = {{"payssion_sbp_ru", "checkout_method_sbp"},
                                              {"payssion_sberpay_ru", "checkout_method_sberpay"},
                                              {"payssion_tbank_ru", "checkout_method_tbank"},
                                              {"payssion_bankcard_ru", "checkout_method_card_ru"},
                                              {"payssion_mirpay_ru", "checkout_method_mirpay"},
                                              {"payssion_yoomoney_ru", "checkout_method_yoomoney"}};

// Hosts one grid at a time under fixed English texts and records the ids it reports. A test calls
// show(), then inspects or taps through the tester; a second show() replaces the props within the
// same test.
class CheckoutMethodGridTest : public ::testing::Test {
 protected:
  // The body of a destructor runs before the members go, so the grid, whose callback points at
  // this fixture, is replaced by an empty box while the tester and the list still exist.
  ~CheckoutMethodGridTest() override { tester.pumpWidget(ui::SizedBox::create({})); }

  // Overwrites any onSelected in the props, so taps end up in `chosen` whatever the test passes.
  void show(CheckoutMethodGridProps props) {
    props.onSelected = [this](const std::string& id) { chosen.push_back(id); };
    tester.pumpWidget(ui::Localizations::create(
        {.localizations = widget_testing::texts({{"checkout_method_card", "Card"},
                                                 {"checkout_method_crypto", "Crypto"},
                                                 {"checkout_method_paypal", "PayPal"},
                                                 {"checkout_method_apple_pay", "Apple Pay"},
                                                 {"checkout_method_degraded", "May be slow"},
                                                 {"checkout_method_subtitle_stripe_card", "Visa, Mastercard"},
                                                 {"checkout_method_subtitle_cryptomus", "USDT, BTC"}}),
         .child = ui::Padding::create({.padding = ui::EdgeInsets::all(0),
                                       .child = ui::Column::create({.children = {CheckoutMethodGrid::create(std::move(props))}})})}));
    // Gives the tree one more frame before the test looks at it.
    tester.pump();
  }
  // True when at least one element carries the key; it doesn't tell one match from several.
  bool shows(const std::string& k) { return !tester.elements(find::byKey(key(k))).empty(); }

  // The width of 368 reaches the grid whole, as the padding around it is 0. The tester is declared
  // before the scope because the scope is built from its executor, and members are destroyed in
  // reverse order.
  ui::WidgetTester tester{ui::WidgetTesterOptions{.size = {368, 600}}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  // Ids in the order of the taps, kept across calls to show() until a test clears them.
  std::vector<std::string> chosen;
};

// Checks the formula by itself and then the laid-out tiles, so a grid that ignored tileWidth()
// would fail too.
TEST_F(CheckoutMethodGridTest, TilesAreAThirdOfTheWidthThreeToARow) {
  show({.methods = kInternational});
  // Comes to 352 / 3, about 117.33; the gap is written as a literal so that a changed constant
  // shows up here.
  const double side = (368.0 - 2 * 8) / 3;
  EXPECT_DOUBLE_EQ(CheckoutMethodGrid::tileWidth(368), side);
  for (const CheckoutMethod& m : kInternational) {
    SCOPED_TRACE(m.id);
    const ui::Size size = tester.getSize(find::byKey(key("web-method-" + m.id)));
    EXPECT_NEAR(size.width, side, 0.01);
    EXPECT_DOUBLE_EQ(size.height, 76);
  }
  const ui::Rect first = tester.getRect(find::byKey(key("web-method-stripe_applepay")));
  const ui::Rect third = tester.getRect(find::byKey(key("web-method-paypal")));
  const ui::Rect fourth = tester.getRect(find::byKey(key("web-method-cryptomus")));
  // Two tiles and two gaps lie between the left edges of the first and third tile: 2 * 125.33,
  // about 250.67. The tolerance leaves room for rounding in layout.
  EXPECT_NEAR(third.left - first.left, 2 * (side + 8), 0.01);
  EXPECT_DOUBLE_EQ(third.top, first.top);
  // The fourth tile opens the second row, 84 below the first and flush with its left edge.
  EXPECT_DOUBLE_EQ(fourth.top, first.top + 76 + 8);
  EXPECT_DOUBLE_EQ(fourth.left, first.left);
}

// Covers the choice of the second line in both directions: which note wins when two apply, and
// that none appears without its flag.
TEST_F(CheckoutMethodGridTest, ADegradedNoteComesBeforeASubtitle) {
  // "stripe_card" qualifies for both notes here, "cryptomus" just for a subtitle and "paypal" for
  // neither.
  show({.methods = kInternational, .degraded = {"stripe_card"}, .showSubtitles = true});
  EXPECT_TRUE(shows("web-method-degraded-stripe_card"));
  EXPECT_FALSE(shows("web-method-subtitle-stripe_card"));
  EXPECT_TRUE(shows("web-method-subtitle-cryptomus"));
  EXPECT_FALSE(shows("web-method-subtitle-paypal"));
  // Finding the words as well as the keys shows that the notes were translated, not displayed as
  // text keys.
  EXPECT_FALSE(tester.elements(find::text("May be slow")).empty());
  EXPECT_FALSE(tester.elements(find::text("USDT, BTC")).empty());

  // The same methods with the default props: the notes from the first grid must disappear on the
  // update.
  show({.methods = kInternational});
  EXPECT_FALSE(shows("web-method-subtitle-cryptomus"));
  EXPECT_FALSE(shows("web-method-degraded-stripe_card"));
}

// Being degraded changes what a tile says, not whether it reacts; busy is what turns taps off.
TEST_F(CheckoutMethodGridTest, ATapChoosesEvenADegradedMethodButNothingWhileBusy) {
  show({.methods = kInternational, .degraded = {"paypal"}, .selected = "stripe_card"});
  tester.tap(find::byKey(key("web-method-paypal")));
  tester.tap(find::byKey(key("web-method-cryptomus")));
  tester.pump();
  // Comparing the whole list checks the order too, and that one tap reports one id.
  EXPECT_EQ(chosen, (std::vector<std::string>{"paypal", "cryptomus"}));

  // Without this the two ids from the first half would still be in the list and the last check
  // would fail.
  chosen.clear();
  // Taps both an unselected tile and the selected one, since busy has to silence either kind.
  show({.methods = kInternational, .selected = "stripe_card", .busy = true});
  tester.tap(find::byKey(key("web-method-paypal")));
  tester.tap(find::byKey(key("web-method-stripe_card")));
  tester.pump();
  EXPECT_TRUE(chosen.empty());
}

// Needs no tester or fixture, as the lookup is a plain function of the id.
TEST(CheckoutMethodIconTest, EachMethodHasItsIcon) {
  struct Case {
    const char* id;
    char32_t codePoint;
  };
  // The last three rows reach the fallback in different ways: a method without an entry, an empty
  // id, and a known id in the wrong case.
  const std::vector<Case> cases = {
      {"stripe_applepay", 0xea80},      {"stripe_card", 0xe870},        {"cryptomus", 0xebc5},
      {"paypal", 0xe850},               {"payssion_bankcard_ru", 0xe870}, {"payssion_yoomoney_ru", 0xe84f},
      {"payssion_sberpay_ru", 0xe2eb},  {"payssion_tbank_ru", 0xe84f},  {"payssion_sbp_ru", 0xe00a},
      {"googlepay", 0xf1cc},            {"payssion_mirpay_ru", 0xe8a1}, {"", 0xe8a1},
      {"STRIPE_CARD", 0xe8a1},
  };
  // The trace names the id, so a failure points to its row in the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(methodIcon(c.id).codePoint, c.codePoint);
  }
}

TEST(CheckoutMethodGridScreens, InternationalAndRussianMethods) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // With 16 of padding on either side the grids get 368, the width the fixture uses. Two grids
    // of two rows take 160 each, which with the gap of 24 and the padding makes 376 of the 440
    // high.
    screen_testing::AppScreen screen(look, ui::Size{400, 440});
    // The upper grid shows a selection, a warning and a subtitle together; the lower one is busy,
    // which changes no colour in the tiles.
    screen.show(ui::ColoredBox::create(
        {.color = KorvelPalette::base,
         .child = ui::Padding::create(
             {.padding = ui::EdgeInsets::all(16),
              .child = ui::Column::create(
                  {.children = {CheckoutMethodGrid::create({.methods = kInternational,
                                                            .degraded = {"paypal"},
                                                            .selected = "stripe_card",
                                                            .onSelected = [](const std::string&) {},
                                                            .showSubtitles = true}),
                                ui::SizedBox::create({.height = 24}),
                                CheckoutMethodGrid::create({.methods = kRussian,
                                                            .selected = "payssion_sbp_ru",
                                                            .onSelected = [](const std::string&) {},
                                                            .busy = true})}})})}));
    // Lets pending frames finish first, so the picture shows the settled screen.
    screen.tester().pumpAndSettle();
    std::cout << "screenshot: " << screen.screenshot("checkout_method_grid") << "\n";
    screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
