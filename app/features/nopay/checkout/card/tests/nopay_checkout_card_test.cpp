/*
 * Drives the whole checkout card through the widget tester, on a context whose engine only replays
 * a prepared view. The fixture pushes the card as a page over an empty home route, so a choice can
 * be checked both by the action left in the context and by whether the page has gone. Tests that
 * need another context close the screen, replace the context and open again, in that order. The
 * single-route and screenshot tests show the card directly and clear their own screens.
 */
#include "app/features/nopay/checkout/card/nopay_checkout_card.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/engine/engine/nopay_engine.h"
#include "app/features/nopay/flow_bc/live/nopay_bc_view.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/buttons/location_tile.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/navigation/page_route.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;
using namespace std::chrono_literals;

// An engine that shows a running test drive with a fixed view; everything else is the off
// engine's.
class ViewEngine final : public NopayEngine {
 public:
  // The view is fixed for the engine's life; a test that needs another one builds a new engine and
  // puts it in the context before opening the page.
  explicit ViewEngine(NopayHomeView view) : _view(std::move(view)) {}
  // Returns a copy, so a test may take this view, edit it and hand it to a new engine.
  NopayHomeView view() override { return _view; }
  std::vector<NopayLocationOption> locationOptions() override { return {}; }
  toolkit::async::Future<NopayStartResult> start(std::string id, bool accepted) override { return _off.start(id, accepted); }
  toolkit::async::Future<void> refresh(bool signedIn) override { return _off.refresh(signedIn); }
  toolkit::async::Future<bool> turnOn() override { return _off.turnOn(); }
  toolkit::async::Future<void> turnOff() override { return _off.turnOff(); }
  NopayEventSink sink() override { return _off.sink(); }

 private:
  NopayHomeView _view;
  NopayEngineOff _off;
};

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// The ordinary price is 9.99 and differs from the shared one, so a card that quoted the wrong
// field would stand out.
Pricing shared(const char* term, const char* price) {
  Pricing p;
  p.term = term;
  p.period = "month";
  p.price = "9.99";
  p.currency = "USD";
  p.sharedVpn = SharedVpnQuote{.price = price, .currency = "USD", .available = true};
  return p;
}

// Each call builds a new plan, engine and context, so an action or a direct switch set in one case
// can't leak into the next.
std::shared_ptr<NopayCheckoutContext> pairContext() {
  auto exitOnly = std::make_shared<NopayOrderPlan>();
  // The yearly shared price of 23.88 comes to exactly 1.99 a month.
  exitOnly->package.pricing = {shared("1", "2.50"), shared("12", "23.88")};
  NopayOrderPlan plan;
  plan.pair = true;
  plan.country = "DE";
  plan.countryName = "Germany";
  plan.cityName = "Frankfurt";
  plan.entryCityName = "Moscow";
  // Direct starts off for the home country, so the first tap on the note turns it on.
  plan.direct = CarryoverDirect{.country = "RU", .on = false};
  plan.exitOnly = exitOnly;
  NopayHomeView view;
  view.stage = NopayHomeStage::running;
  view.entryHome = true;
  view.endsAt = time::fromUnixMillis(1'700'000'000'000);
  auto context = std::make_shared<NopayCheckoutContext>();
  context->plan = plan;
  context->engine = std::make_shared<ViewEngine>(view);
  return context;
}

// Shared exits and the currency note are both asked for here, so where one of them is absent the
// cause lies in the context and not in these flags.
ui::WidgetPtr cardPage(const std::shared_ptr<NopayCheckoutContext>& context) {
  return ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsets::all(16),
       .child = NopayCheckoutContext::card(context, /*offerSharedExit=*/true, /*showCurrencyNote=*/true)});
}

// The card on a page pushed over a home route, so closing the page is visible.
class NopayCheckoutCardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    open();
  }
  void TearDown() override { close(); }
  // The page builder reads the fixture's context when it runs, so the context must be in place
  // before this call.
  void open() {
    screen = std::make_unique<screen_testing::AppScreen>(screen_testing::ScreenLook{"en", 1});
    auto navigatorKey = ui::GlobalKey::make("navigator");
    // The empty home route stays underneath; once a choice pops the card's page, this is what
    // remains and the card's key is no longer found.
    screen->showBare(ui::Navigator::create(
        {.key = navigatorKey, .routes = {{"/", [](ui::BuildContext&) { return ui::SizedBox::expand(); }}}}));
    // The push hands back a result for when the page closes; the tests read the action from the
    // context instead, so that result is dropped.
    navigatorKey->currentState<ui::NavigatorState>()
        ->push(ui::PageRoute::make({.builder = [this](ui::BuildContext&) { return cardPage(context); }}))
        .ignore();
    // Lets the page transition finish, so that taps land on the card at its final place.
    screen->tester().pumpAndSettle();
  }
  // Swaps the tree for an empty box and runs pending work while the tester still exists, and only
  // then destroys the screen. The null check covers a second call and a fixture that never opened
  // a screen.
  void close() {
    if (!screen) return;
    screen->tester().pumpWidget(ui::SizedBox::create({}));
    screen->tester().idle();
    screen.reset();
  }
  bool cardShown() { return find::byKey(key(NopayCheckoutCard::kCardKey)).count() == 1; }
  // Settles after the tap, so the next check sees the finished rebuild or the closed page.
  void tap(const char* name) {
    screen->tester().tap(find::byKey(key(name)));
    screen->tester().pumpAndSettle();
  }

  // Declared before the screen, so it is destroyed after it and outlasts the page built from it.
  std::shared_ptr<NopayCheckoutContext> context = pairContext();
  std::unique_ptr<screen_testing::AppScreen> screen;
};

TEST_F(NopayCheckoutCardTest, EachChoiceSetsItsActionAndClosesThePage) {
  struct Case {
    const char* name;
    std::vector<const char*> taps;
    NopayCheckoutAction action;
    bool closed;
  };
  // Exit only takes two taps: the first brings up the question, and the answer decides. Keeping
  // both leaves the action at none and the card on the page.
  const std::vector<Case> cases = {
      {"change", {NopayCheckoutCard::kChangeKey}, NopayCheckoutAction::change, true},
      {"shared exit", {NopayCheckoutCard::kSharedExitKey}, NopayCheckoutAction::sharedExitOnly, true},
      {"exit only, confirmed",
       {NopayCheckoutCard::kExitOnlyKey, NopayCheckoutCard::kExitOnlyConfirmKey},
       NopayCheckoutAction::exitOnly,
       true},
      {"exit only, kept both",
       {NopayCheckoutCard::kExitOnlyKey, NopayCheckoutCard::kExitOnlyKeepKey},
       NopayCheckoutAction::none,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old screen goes before its context is replaced, because the page was built from that
    // context.
    close();
    context = pairContext();
    open();
    // Without this check, a card that never appeared would pass as closed in the later comparison.
    ASSERT_TRUE(cardShown());
    for (const char* name : c.taps) tap(name);
    EXPECT_EQ(context->action, c.action);
    EXPECT_EQ(cardShown(), !c.closed);
  }
}

TEST_F(NopayCheckoutCardTest, TheDirectSwitchReportsAndMarksTheRow) {
  std::vector<bool> changes;
  context->onHomeDirectChanged = [&](bool on) { changes.push_back(on); };
  // Looks the row up afresh on each call, since a rebuild may put a new widget with other props in
  // its place.
  const auto rowChip = [&] {
    return screen->tester().widget<LocationTile>(find::byKey(key(NopayCheckoutCard::kRowKey))).props.splitTunneling;
  };
  EXPECT_FALSE(rowChip());
  tap(NopayCheckoutCard::kDirectKey);
  EXPECT_TRUE(context->homeDirectOn());
  EXPECT_TRUE(rowChip()) << "the row follows the switch";
  tap(NopayCheckoutCard::kDirectKey);
  // The handler hears both taps in order, on and then off, and nothing besides.
  EXPECT_EQ(changes, (std::vector<bool>{true, false}));
  EXPECT_FALSE(rowChip());
}

// A flow B or C user who asked the quiz for an entry in their own country sees what the two
// services cost against one, and the exit-only link and question name the one price; without
// that answer, or without both prices, the card words the pair the ordinary way.
TEST_F(NopayCheckoutCardTest, TheQuizsEntryAnswerNamesBothPrices) {
  struct Case {
    const char* name;
    NopayQuizEntry entry;
    std::string pairAmount;
    bool chosenNote;
    std::string link;
    std::string question;
  };
  const std::string plainQuestion =
      "Without the entry in your country, sites may open slower or be blocked. One service costs less.";
  // The middle case lacks the pair price alone: the note and the link fall back to the ordinary
  // wording, yet the question still names 4.99, because it needs just the single price.
  const std::vector<Case> cases = {
      {"entry asked for", NopayQuizEntry::yes, "7.99", true, "Keep only the exit for 4.99 USD/mo",
       "You asked for an entry in your country. Without it, sites of your country may open slower or be "
       "blocked. One service costs 4.99 USD/mo."},
      {"entry asked for, no pair price", NopayQuizEntry::yes, "", false, "Keep only the exit",
       "You asked for an entry in your country. Without it, sites of your country may open slower or be "
       "blocked. One service costs 4.99 USD/mo."},
      {"no entry wanted", NopayQuizEntry::no, "7.99", false, "Keep only the exit", plainQuestion},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    close();
    context = pairContext();
    NopayHomeView view = context->engine->view();
    auto bc = std::make_shared<NopayBcView>();
    // The optional answers must be filled before the entry can be set through them.
    bc->answers = NopayQuizAnswers{};
    bc->answers->entry = c.entry;
    view.bcView = bc;
    NopayPriceStrings prices;
    prices.inputs.hint.route = NopayPriceRoute::gateway;
    prices.inputs.hint.one = "4.99";
    prices.inputs.hint.pair = c.pairAmount;
    view.prices = prices;
    context->engine = std::make_shared<ViewEngine>(view);
    open();
    // Exactly one of the two notes may show: the chosen one needs the answer yes and both prices,
    // otherwise the plain one takes its place.
    EXPECT_EQ(find::text("You chose an entry in your country: two services for 7.99 USD/mo instead of one for "
                         "4.99 USD/mo. Sites of your country stay fast and open.")
                  .count(),
              c.chosenNote ? 1u : 0u);
    EXPECT_EQ(find::text("This route is two services: an entry in your country and the exit abroad.").count(),
              c.chosenNote ? 0u : 1u);
    // Searched inside the link's own widget, so the same words elsewhere on the page would not
    // count.
    EXPECT_EQ(find::descendant(find::byKey(key(NopayCheckoutCard::kExitOnlyKey)), find::text(c.link)).count(), 1u);
    tap(NopayCheckoutCard::kExitOnlyKey);
    EXPECT_EQ(find::text(c.question).count(), 1u);
    tap(NopayCheckoutCard::kExitOnlyKeepKey);
  }
}

TEST(NopayCheckoutCardSingle, ShowsNoPairSectionNorSharedExit) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen screen({"en", 1});
  auto context = pairContext();
  // Copied out of the pair plan before the assignment below replaces the plan that holds it. This
  // plan was never marked as a pair, and that is what removes the four sections.
  NopayOrderPlan single = *context->plan->exitOnly;
  single.country = "NL";
  single.countryName = "Netherlands";
  context->plan = single;
  screen.show(cardPage(context));
  screen.tester().pump();
  EXPECT_EQ(find::byKey(key(NopayCheckoutCard::kCardKey)).count(), 1u);
  for (const char* absent : {NopayCheckoutCard::kPairKey, NopayCheckoutCard::kExitOnlyKey,
                             NopayCheckoutCard::kSharedExitKey, NopayCheckoutCard::kDirectKey})
    EXPECT_EQ(find::byKey(key(absent)).count(), 0u) << absent;
  screen.tester().pumpWidget(ui::SizedBox::create({}));
  screen.tester().idle();
}

// The card as people see it, narrow and wide, left to right and right to left.
TEST(NopayCheckoutCardScreens, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const screen_testing::ScreenLook& look : screen_testing::screenLooks()) {
    // The 500 threshold used below sorts these two widths, 400 as narrow and 1000 as wide, for the
    // trace and the screenshot name.
    for (const ui::Size size : {ui::Size{400, 720}, ui::Size{1000, 720}}) {
      SCOPED_TRACE(look.name() + (size.width > 500 ? " wide" : " narrow"));
      screen_testing::AppScreen screen(look, size);
      auto context = pairContext();
      // Direct is switched on before the first build, so the pictures show the note and the row in
      // their on state.
      context->homeDirect->setValue(true);
      screen.show(cardPage(context));
      screen.tester().pump();
      // Images load after the first frame, so the screenshot has to wait for them.
      screen.waitForImages();
      for (const char* shown : {NopayCheckoutCard::kRowKey, NopayCheckoutCard::kPairKey, NopayCheckoutCard::kExitOnlyKey,
                                NopayCheckoutCard::kSharedExitKey, NopayCheckoutCard::kDirectKey,
                                NopayCheckoutCard::kRubNoteKey})
        EXPECT_EQ(find::byKey(key(shown)).count(), 1u) << shown;
      screen.screenshot(size.width > 500 ? "nopay_checkout_card_wide" : "nopay_checkout_card");
      screen.expectCleanAssets();
      // The screen is a local of the loop, so the tree is emptied here on each pass, before the
      // screen is destroyed.
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
    }
  }
}

}  // namespace
}  // namespace korvel::app
