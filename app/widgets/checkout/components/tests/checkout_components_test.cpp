// The checkout and trial components: period labels, the store trial notice with trials
// allowed and refused, the trial timeline's dates, the benefits grid's rows, the subscription
// buttons with and without handlers, the community panel's buttons, the scroll fade letting
// taps through, and screenshots of every component in every look
// (test_output/screens/checkout_components_<look>.png).

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/services/api/my_api.h"
#include "app/services/checkout/trial_at_checkout.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/components/checkout_scroll_fade.h"
#include "app/widgets/checkout/components/free_community_panel.h"
#include "app/widgets/checkout/components/premium_benefits_grid.h"
#include "app/widgets/checkout/components/store_subscription_buttons.h"
#include "app/widgets/checkout/components/store_trial_notice.h"
#include "app/widgets/checkout/components/trial_steps_timeline.h"
#include "app/widgets/checkout/page_parts/premium_benefit.h"
#include "lib/time/rfc3339.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/effects/opacity.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/stack.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Value keys compare by their string, so a key made here finds a widget that was built elsewhere
// with an equal one.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Scrolls, so that content taller than the screen doesn't overflow it. The column stretches its
// children to the screen's width less 16 on either side, which the full-width check of the
// subscription buttons counts on.
ui::WidgetPtr padded(ui::WidgetList children) {
  return ui::SingleChildScrollView::create(
      {.child = ui::Padding::create({.padding = ui::EdgeInsets::all(16),
                                     .child = ui::Column::create({.mainAxisSize = ui::MainAxisSize::min,
                                                                  .crossAxisAlignment = ui::CrossAxisAlignment::stretch,
                                                                  .children = std::move(children)})})});
}

// The text must be a valid RFC 3339 time, as the literals in these tests are: the parse result is
// dereferenced directly.
time::MicroTime at(const char* text) { return time::toMicroTime(*time::parseRfc3339(text)); }

// Only the trial flag varies. The price "$4.99" and the period "P1M" are what the notice tests put
// into the texts they expect, so a change here has to be made there too.
StoreOffer monthlyOffer(bool trial) {
  return StoreOffer{.details = {.id = "korvel.personal.1m", .price = "$4.99", .rawPrice = 4.99, .currencyCode = "USD"},
                    .price = "$4.99",
                    .period = "P1M",
                    .trial = trial};
}

// Keeps the trial verdict and the account revision from leaking into other tests.
class TrialVerdictTest : public ::testing::Test {
 protected:
  // Both objects are shared by the whole process, so they are reset before the test body as well,
  // in case an earlier test without this fixture left something behind.
  TrialVerdictTest() {
    MyAPI::reset();
    TrialAtCheckout::instance().reset();
  }
  // GoogleTest destroys the fixture even after a failed assertion, so a refusal recorded by a test
  // is dropped in that case too.
  ~TrialVerdictTest() override {
    TrialAtCheckout::instance().reset();
    MyAPI::reset();
  }
};

// The last three cases pin the fall-through: a period without a label, an empty code and a
// lower-case one all come back as given.
TEST(CheckoutComponentsTest, PeriodLabels) {
  struct Case {
    std::string code;
    std::string label;
  };
  const std::vector<Case> cases = {{"P1M", "store_period_month"},   {"P3M", "store_period_3months"},
                                   {"P6M", "store_period_6months"}, {"P1Y", "store_period_year"},
                                   {"P12M", "store_period_year"},   {"P2W", "P2W"},
                                   {"", ""},                        {"p1m", "p1m"}};
  for (const Case& c : cases) EXPECT_EQ(StoreTrialNotice::periodLabel(c.code), c.label) << c.code;
  // Chains the two helpers: 12 becomes "P12M", which must share its label with "P1Y".
  EXPECT_EQ(StoreTrialNotice::periodLabel(StoreTrialNotice::monthsPeriod(12)), "store_period_year")
      << "a 12-month gateway trial reads as a year";
  EXPECT_EQ(StoreTrialNotice::periodLabel(StoreTrialNotice::monthsPeriod(3)), "store_period_3months");
}

// Crosses the offer's own flag with the account's verdict. The middle case is the one that needs
// both: the offer has a trial, yet the card must use the paid wording because trials are refused.
TEST_F(TrialVerdictTest, StoreTrialNoticeFollowsTheOfferAndTheTrialVerdict) {
  struct Case {
    const char* name;
    bool offerTrial;
    bool refuseTrials;
    bool showsTrial;
  };
  const std::vector<Case> cases = {{"trial offer", true, false, true},
                                   {"trial offer, trials refused for this account", true, true, false},
                                   {"paid offer", false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The verdict outlives the screen of each case, so without this the refusal recorded in the
    // second case would still stand in the third.
    TrialAtCheckout::instance().reset();
    // Has to come before the screen is shown, because build() reads the verdict while it makes the
    // card. The refusal is recorded together with the account revision of that moment.
    if (c.refuseTrials) TrialAtCheckout::instance().record(false, MyAPI::accountRevision().value());
    AppScreen screen({"en", 1});
    const toolkit::l10n::Localizations& texts = *screen.texts();
    screen.show(padded({StoreTrialNotice::create({.offer = monthlyOffer(c.offerTrial)})}));
    screen.tester().pumpAndSettle();
    // The period goes in as its translated label, just as build() does it; the raw "P1M" would
    // give a text that the card doesn't show.
    const toolkit::l10n::Args args{{"price", "$4.99"}, {"period", texts.tr("store_period_month")}};
    // Each text is checked both ways, present in one mode and absent in the other, so a card that
    // showed both sets, or mixed a title from one with a disclosure from the other, would fail.
    EXPECT_EQ(ui::find::text(texts.tr("store_trial_title")).exists(), c.showsTrial);
    EXPECT_EQ(ui::find::text(texts.tr("store_trial_then", args)).exists(), c.showsTrial);
    EXPECT_EQ(ui::find::text(texts.tr("store_renewal_disclosure")).exists(), c.showsTrial);
    EXPECT_EQ(ui::find::text(texts.tr("store_recurring_price", args)).exists(), !c.showsTrial);
    EXPECT_EQ(ui::find::text(texts.tr("store_paid_renewal_disclosure")).exists(), !c.showsTrial);
    // The manage button belongs to both modes, so it is expected whatever the case says.
    EXPECT_TRUE(ui::find::byKey(key(StoreTrialNotice::kManageKey)).exists());
  }
}

// Needs no verdict fixture: the offer has no trial, so build() never gets as far as asking for the
// verdict. The expected text carries the bare "P2W" where a label would stand.
TEST(CheckoutComponentsTest, StoreTrialNoticeShowsAnUnknownPeriodAsItIs) {
  AppScreen screen({"en", 1});
  StoreOffer offer = monthlyOffer(false);
  offer.period = "P2W";
  screen.show(padded({StoreTrialNotice::create({.offer = offer})}));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(
      ui::find::text(screen.texts()->tr("store_recurring_price", {{"price", "$4.99"}, {"period", "P2W"}})).exists());
}

// The English charge dates sit just after a month's or a year's end, where going back a day is
// easiest to get wrong: 1 March leads to 28 February in 2026 but to 29 February in the leap year
// 2028, and 1 January 2027 leads to 31 December. The German case shows that the order of day and
// month comes from the locale. The expected strings hold no-break spaces, so an ordinary space
// would fail.
TEST(CheckoutComponentsTest, TimelineDates) {
  struct Case {
    const char* charge;
    const char* locale;
    std::string chargeText;
    std::string reminderText;
  };
  const std::vector<Case> cases = {
      {"2026-03-01T12:00:00Z", "en", "March\u00A01", "February\u00A028"},
      {"2028-03-01T12:00:00Z", "en", "March\u00A01", "February\u00A029"},
      {"2027-01-01T12:00:00Z", "en", "January\u00A01", "December\u00A031"},
      {"2026-03-15T12:00:00Z", "de", "15.\u00A0M\u00E4rz", "14.\u00A0M\u00E4rz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.charge);
    EXPECT_EQ(trialTimelineDate(at(c.charge), c.locale), c.chargeText);
    // The reminder goes through both helpers, as in the widget: first the moment is moved back,
    // then it is written as a date.
    EXPECT_EQ(trialTimelineDate(trialReminderAt(at(c.charge)), c.locale), c.reminderText);
  }
}

// Title and description are separate spans of one rich text, and each expected string is the two
// joined by the dash, so a step is matched as a whole line and not by its parts.
TEST(CheckoutComponentsTest, TimelineShowsTheThreeSteps) {
  AppScreen screen({"en", 1});
  const toolkit::l10n::Localizations& texts = *screen.texts();
  screen.show(padded({TrialStepsTimeline::create({.key = key("purchase-trial-on-steps"),
                                                  .chargeAt = at("2026-03-01T12:00:00Z"),
                                                  .price = "4.99 USD",
                                                  .period = texts.tr("store_period_month")})}));
  screen.tester().pumpAndSettle();
  // Asserted, not just expected: if the timeline isn't there at all, the text checks below would
  // only repeat the same failure.
  ASSERT_TRUE(ui::find::byKey(key("purchase-trial-on-steps")).exists());
  const std::string dash = " \u2014 ";
  EXPECT_TRUE(ui::find::text(texts.tr("trial_promise_today") + dash + texts.tr("trial_promise_today_what")).exists());
  // The widget is given only the charge moment, 1 March 2026; this date shows that it worked out
  // the reminder by itself.
  EXPECT_TRUE(ui::find::text("February\u00A028" + dash + texts.tr("trial_promise_remind_what")).exists());
  EXPECT_TRUE(ui::find::text("March\u00A01" + dash +
                             texts.tr("trial_promise_charge_what",
                                      {{"price", "4.99 USD"}, {"period", texts.tr("store_period_month")}}))
                  .exists());
}

TEST(CheckoutComponentsTest, BenefitsGridRows) {
  struct Case {
    int items;
    // The row of each item, and whether it fills the row alone.
    std::vector<std::pair<int, bool>> layout;
  };
  // Items fill the rows in pairs and an odd last one takes a row to itself: with 3 items, the
  // first two share row 0 and the third fills row 1. One item alone is the smallest odd case.
  const std::vector<Case> cases = {{1, {{0, true}}},
                                   {2, {{0, false}, {0, false}}},
                                   {3, {{0, false}, {0, false}, {1, true}}},
                                   {4, {{0, false}, {0, false}, {1, false}, {1, false}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    AppScreen screen({"en", 1});
    ui::WidgetList items;
    for (int i = 0; i < c.items; ++i) {
      // The first item is taller, so the row's tops must align rather than centre.
      items.push_back(ui::SizedBox::create({.key = key("item-" + std::to_string(i)), .height = i == 0 ? 40.0 : 20.0}));
    }
    screen.show(padded({PremiumBenefitsGrid::create({.key = key("grid"), .items = std::move(items)})}));
    screen.tester().pumpAndSettle();
    // Positions are measured from the grid's own rectangle, so the checks don't depend on the
    // padding around it.
    const ui::Rect grid = screen.tester().getRect(ui::find::byKey(key("grid")));
    // The first row is as tall as its taller first item (40), every other row 20.
    auto rowTop = [&](int row) { return row == 0 ? grid.top : grid.top + 40 + PremiumBenefitsGrid::kGap + (row - 1) * (20 + PremiumBenefitsGrid::kGap); };
    for (int i = 0; i < c.items; ++i) {
      const ui::Rect r = screen.tester().getRect(ui::find::byKey(key("item-" + std::to_string(i))));
      const auto [row, alone] = c.layout[static_cast<std::size_t>(i)];
      // Item 1 is 20 tall beside the 40 of item 0; centred in the row, its top would be 10 too
      // low.
      EXPECT_DOUBLE_EQ(r.top, rowTop(row)) << "item " << i;
      if (alone) {
        EXPECT_DOUBLE_EQ(r.width(), grid.width()) << "item " << i;
      } else {
        // Two columns share what is left after one gap. In a grid 368 wide with a gap of 12, each
        // is (368 - 12) / 2 = 178 wide, and the right one starts 178 + 12 = 190 from the grid's
        // left edge.
        EXPECT_DOUBLE_EQ(r.width(), (grid.width() - PremiumBenefitsGrid::kGap) / 2) << "item " << i;
        EXPECT_DOUBLE_EQ(r.left, i % 2 == 0 ? grid.left : grid.left + r.width() + PremiumBenefitsGrid::kGap);
      }
    }
    // Rounds up, so an odd item counts as a row: 3 items give (3 + 1) / 2 = 2.
    const int rows = (c.items + 1) / 2;
    // The top of the last row plus that row's height. For 3 items this is 40 + 12 + 20 = 72; a gap
    // left after the last row would make it 84.
    EXPECT_DOUBLE_EQ(grid.height(), rowTop(rows - 1) - grid.top + (rows == 1 ? 40 : 20))
        << "rows are 12 apart with no gap after the last";
  }
}

// All handlers share one counter but add different amounts, 1 for the primary button and 10 for
// the secondary, so the total tells which of them ran and how often.
TEST(CheckoutComponentsTest, SubscriptionButtonsWithAndWithoutHandlers) {
  int pressed = 0;
  AppScreen screen({"en", 1});
  // The boxes set no size. They give each primary button a keyed ancestor, so that the search for
  // its Opacity can be kept to that one button.
  screen.show(padded({
      ui::SizedBox::create({.key = key("box-primary-off"),
                            .child = StoreSubscriptionButton::create({.key = key("primary-off"), .label = "Subscribe"})}),
      ui::SizedBox::create({.key = key("box-primary-on"),
                            .child = StoreSubscriptionButton::create(
                                {.key = key("primary-on"), .label = "Subscribe", .onPressed = [&] { ++pressed; }})}),
      StoreSubscriptionSecondaryButton::create({.key = key("secondary-off"), .label = "Restore"}),
      StoreSubscriptionSecondaryButton::create(
          {.key = key("secondary-on"), .label = "Restore", .onPressed = [&] { pressed += 10; }}),
  }));
  screen.tester().pumpAndSettle();
  // Takes the name without its "box-" prefix and reads the first Opacity found below that box. The
  // cast holds because the finder matched on that very type.
  auto opacityAbove = [](const char* name) {
    const ui::Finder inside = ui::find::descendant(ui::find::byKey(key(std::string("box-") + name)), ui::find::byType<ui::Opacity>());
    return static_cast<const ui::Opacity&>(*inside.first().evaluate().at(0)->widget()).props.opacity;
  };
  // A primary button without a handler is drawn at half opacity, its only difference here from the
  // one with a handler.
  EXPECT_DOUBLE_EQ(opacityAbove("primary-off"), 0.5);
  EXPECT_DOUBLE_EQ(opacityAbove("primary-on"), 1.0);
  // A lower bound, not an exact height, since the label may make a button taller than its minimum.
  EXPECT_GE(screen.tester().getSize(ui::find::byKey(key("primary-on"))).height, StoreSubscriptionButton::kMinHeight);
  EXPECT_GE(screen.tester().getSize(ui::find::byKey(key("secondary-on"))).height,
            StoreSubscriptionSecondaryButton::kMinHeight);
  // The screen is 400 wide and padded() takes 16 from either side, which leaves 368. Measuring the
  // button without a handler shows that it fills the width as well.
  const double width = screen.tester().getSize(ui::find::byKey(key("primary-off"))).width;
  EXPECT_DOUBLE_EQ(width, 400 - 32) << "full width";
  // The buttons without handlers are tapped first and must leave the counter alone; then come 1
  // and 10, which make the 11 expected below.
  for (const char* name : {"primary-off", "secondary-off", "primary-on", "secondary-on"}) {
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }
  EXPECT_EQ(pressed, 11) << "only the buttons with handlers act, each once";
}

// Each handler writes down its own name, so the recorded list shows which button is wired to which
// handler. The Russian screen makes the check of the chat's name meaningful, as the texts around
// it are translated.
TEST(CheckoutComponentsTest, CommunityPanelButtonsCallTheirOwnHandler) {
  std::vector<std::string> calls;
  AppScreen screen({"ru", 1});
  screen.show(padded({FreeCommunityPanel::create({.onOpenChat = [&] { calls.push_back("chat"); },
                                                  .onInvite = [&] { calls.push_back("invite"); },
                                                  .onDismiss = [&] { calls.push_back("dismiss"); }})}));
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(ui::find::text("Telegram").exists()) << "the chat's name is not translated";
  EXPECT_TRUE(ui::find::text(screen.texts()->tr("free_community_title")).exists());
  EXPECT_TRUE(ui::find::text(screen.texts()->tr("free_community_text")).exists());
  // Dismiss can come first because its handler here only records the call: the panel stays on the
  // screen, and the other two buttons can still be tapped. The order differs from that of the
  // handlers above, so the list follows the taps.
  for (const char* name :
       {FreeCommunityPanel::kDismissKey, FreeCommunityPanel::kChatKey, FreeCommunityPanel::kInviteKey}) {
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"dismiss", "chat", "invite"}));
}

// The fade is the later child of the stack and so lies over the button. A fade that took part in
// hit testing would swallow the tap, and the counter would stay at 0.
TEST(CheckoutComponentsTest, ScrollFadeLetsTapsThrough) {
  int pressed = 0;
  AppScreen screen({"en", 1}, {400, 300});
  screen.show(ui::Stack::create(
      {.fit = ui::StackFit::expand,
       .children = {ui::Align::create({.alignment = ui::Alignment::bottomCenter,
                                       .child = ui::TextButton::create({.key = key("under"),
                                                                        .onPressed = [&] { ++pressed; },
                                                                        .child = ui::Text::create({.data = "Under"})})}),
                    ui::Positioned::create(
                        {.left = 0, .right = 0, .bottom = 0, .child = CheckoutScrollFade::create({.key = key("fade")})})}}));
  screen.tester().pumpAndSettle();
  // The fade has to reach the bottom and both sides of the 400 by 300 screen, or the tap below
  // might miss it.
  const ui::Rect fade = screen.tester().getRect(ui::find::byKey(key("fade")));
  EXPECT_DOUBLE_EQ(fade.height(), CheckoutScrollFade::kHeight);
  EXPECT_DOUBLE_EQ(fade.bottom, 300);
  EXPECT_DOUBLE_EQ(fade.width(), 400);
  const ui::Rect under = screen.tester().getRect(ui::find::byKey(key("under")));
  // Without an overlap the tap would reach the button whatever the fade does, and the test would
  // prove nothing.
  ASSERT_GT(under.bottom, fade.top) << "the button lies under the fade";
  // The button's own centre could lie above the fade, so the tap goes to the middle of the part
  // they share: from the lower of the two tops down to the button's bottom. With a button from 252
  // to 300 and a fade from 260, that is y = 280.
  screen.tester().tapAt({under.center().dx, (std::max(under.top, fade.top) + under.bottom) / 2});
  screen.tester().pumpAndSettle();
  EXPECT_EQ(pressed, 1);
}

TEST(CheckoutComponentsScreensTest, EveryComponentInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    // This test doesn't use the TrialVerdictTest fixture, so it resets the shared state itself,
    // here for each look and once more after the loop. The first notice shows its trial wording
    // only while no refusal is recorded.
    MyAPI::reset();
    TrialAtCheckout::instance().reset();
    // The height leaves room for the long column, so that one picture can take in the components
    // together.
    AppScreen screen(look, {400, 1500});
    const toolkit::l10n::Localizations& texts = *screen.texts();
    ui::WidgetList benefits;
    // Built anew for each look, because the labels are translated with the texts of that look's
    // screen.
    for (const auto& [label, icon] : kPremiumBenefits) {
      benefits.push_back(PremiumBenefit::create({.label = texts.tr(label), .icon = icon}));
    }
    // Holds both states where a component has two: the notice with and without a trial, and the
    // primary button with and without a handler. The list is const, so padded() works on a copy of
    // it.
    const ui::WidgetList children{
        StoreTrialNotice::create({.offer = monthlyOffer(true)}),
        ui::SizedBox::create({.height = 12}),
        StoreTrialNotice::create({.offer = monthlyOffer(false)}),
        ui::SizedBox::create({.height = 12}),
        StoreSubscriptionButton::create({.label = texts.tr("store_try_free"), .onPressed = [] {}}),
        ui::SizedBox::create({.height = 8}),
        StoreSubscriptionButton::create({.label = texts.tr("store_try_free")}),
        ui::SizedBox::create({.height = 8}),
        StoreSubscriptionSecondaryButton::create({.label = texts.tr("trial_welcome_later"), .onPressed = [] {}}),
        ui::SizedBox::create({.height = 16}),
        TrialStepsTimeline::create({.chargeAt = at("2026-03-01T12:00:00Z"),
                                    .price = "4.99 USD",
                                    .period = texts.tr(StoreTrialNotice::periodLabel("P1M"))}),
        ui::SizedBox::create({.height = 16}),
        PremiumBenefitsGrid::create({.items = std::move(benefits)}),
        ui::SizedBox::create({.height = 16}),
        FreeCommunityPanel::create({.onOpenChat = [] {}, .onInvite = [] {}, .onDismiss = [] {}}),
        ui::SizedBox::create({.height = 60}),
    };
    screen.show(ui::Stack::create({.fit = ui::StackFit::expand,
                                   .children = {padded(children),
                                                ui::Positioned::create({.left = 0,
                                                                        .right = 0,
                                                                        .bottom = 0,
                                                                        .child = CheckoutScrollFade::create({})})}}));
    screen.tester().pumpAndSettle();
    // Has to come before the screenshot, or images that are still loading would be absent from the
    // picture.
    screen.waitForImages();
    screen.screenshot("checkout_components");
    screen.expectCleanAssets();
    // Swaps the page for an empty box, so its widgets are taken down while the screen still exists
    // and before the next look resets the shared state.
    screen.tester().pumpWidget(ui::SizedBox::create({}));
  }
  TrialAtCheckout::instance().reset();
  MyAPI::reset();
}

}  // namespace
}  // namespace korvel::app
