// The checkout card's notes: the local-direct note (taps, switch, events, handler, following
// its holder), the chosen-pair note's prices, and the shared-exit card's tap; drawn in
// English and Arabic, narrow and wide.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/features/nopay/checkout/card/nopay_chosen_pair_note.h"
#include "app/features/nopay/checkout/card/nopay_direct_note.h"
#include "app/features/nopay/checkout/card/nopay_shared_exit_card.h"
#include "app/features/nopay/engine/engine/tests/scripted_engine.h"
#include "app/utils/testing/app_screenshots.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
namespace find = toolkit::ui::find;
using detail::ChosenPairNote;
using detail::DirectNote;
using detail::NopaySharedExitCard;

ui::KeyRef key(const char* name) { return ui::ValueKey<std::string>::make(name); }

// Builds the least a note needs: a plan with a direct country, switched off, and an engine to
// record events. The country code is a parameter so that a malformed one can be tried.
std::shared_ptr<NopayCheckoutContext> directContext(std::shared_ptr<NopayEngine> engine, std::string code = "RU") {
  NopayOrderPlan plan;
  plan.country = "DE";
  plan.countryName = "Germany";
  plan.direct = CarryoverDirect{.country = std::move(code), .on = false};
  auto context = std::make_shared<NopayCheckoutContext>();
  context->plan = plan;
  context->engine = std::move(engine);
  return context;
}

// Stretches the children to the full width less 16 on each side, and scrolls when they are taller
// than the screen.
ui::WidgetPtr padded(ui::WidgetList children) {
  return ui::SingleChildScrollView::create(
      {.padding = ui::EdgeInsets::all(16),
       .child = ui::Column::create(
           {.crossAxisAlignment = ui::CrossAxisAlignment::stretch, .children = std::move(children)})});
}

// Shows one direct note on a scripted engine. The handler's calls land in a list and the events in
// the engine, so a test can compare both with what the user did.
class NopayDirectNoteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    KORVEL_REQUIRE_PROGRAM_FONTS();
    // Set before the note is built, so no change can come ahead of the handler.
    context->onHomeDirectChanged = [this](bool on) { handled.push_back(on); };
    screen.show(padded({DirectNote::create({.context = context, .countryName = "Russia"})}));
    screen.tester().pumpAndSettle();
  }
  // Empties the tree while the context and engine are still alive, so the note is taken down
  // before the holder it listens to.
  void TearDown() override {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }
  void tap(const char* name) {
    screen.tester().tap(find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }
  // Reads the value the switch was last built with, not the holder, so it proves that the note was
  // redrawn.
  bool switchOn() { return screen.tester().widget<ui::Switch>(find::byKey(key(DirectNote::kSwitchKey))).props.value; }
  // Compares with the translated text for the country, so the test follows the translations
  // instead of repeating them.
  bool says(const char* textKey) {
    return find::text(screen.texts()->tr(textKey, {{"country", "Russia"}})).count() == 1;
  }
  // The complete set of properties expected: the comparison is by equality, so an extra or missing
  // one fails the test.
  json::Json toggled(bool on) { return json::Json{{"on", on}, {"direct_country", "RU"}, {"place", "checkout"}}; }

  // Order matters here: the context below is built from this engine, and the screen, declared
  // last, is destroyed first.
  std::shared_ptr<engine_testing::ScriptedNopayEngine> engine = std::make_shared<engine_testing::ScriptedNopayEngine>();
  std::shared_ptr<NopayCheckoutContext> context = directContext(engine);
  std::vector<bool> handled;
  screen_testing::AppScreen screen{screen_testing::ScreenLook{"en", 1}};
};

TEST_F(NopayDirectNoteTest, ATapOnTheNoteTurnsItTheOtherWayAndTheSwitchSetsItsValue) {
  EXPECT_TRUE(says("best_location_home_note_off"));
  EXPECT_FALSE(switchOn());
  // The three taps go off to on by the note, on to off by the switch, and off to on by the note
  // again, which gives the handler true, false, true.
  tap(DirectNote::kKey);
  EXPECT_TRUE(context->homeDirectOn());
  EXPECT_TRUE(switchOn());
  EXPECT_TRUE(says("best_location_home_note"));
  tap(DirectNote::kSwitchKey);
  // The switch sits inside the note's own tap area. If both took the same tap, the value would
  // flip twice and end up on again.
  EXPECT_FALSE(context->homeDirectOn()) << "a tap on the switch changes the value once";
  EXPECT_TRUE(says("best_location_home_note_off"));
  tap(DirectNote::kKey);
  EXPECT_EQ(handled, (std::vector<bool>{true, false, true}));
  const std::vector<engine_testing::Event> events = engine->named("nopay_ru_direct_toggled");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].props, toggled(true));
  EXPECT_EQ(events[1].props, toggled(false));
  EXPECT_EQ(events[2].props, toggled(true));
}

TEST_F(NopayDirectNoteTest, FollowsTheHolderWhenItChangesElsewhere) {
  // Writes to the holder directly, as another part of the page might. The note must redraw, but
  // must neither call the handler nor record an event, since no user touched it.
  context->homeDirect->setValue(true);
  screen.tester().pumpAndSettle();
  EXPECT_TRUE(switchOn());
  EXPECT_TRUE(says("best_location_home_note"));
  EXPECT_TRUE(handled.empty()) << "only the user's changes are handed on";
  EXPECT_TRUE(engine->named("nopay_ru_direct_toggled").empty());
}

TEST(NopayDirectNoteCodes, ACodeThatIsNotTwoLettersIsLeftOutOfTheEventAndTheFlag) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen screen({"en", 1});
  auto engine = std::make_shared<engine_testing::ScriptedNopayEngine>();
  // Three letters instead of two: the toggle is still recorded once, but direct_country is missing
  // from the event altogether rather than sent as it is or empty.
  auto context = directContext(engine, "RUS");
  screen.show(padded({DirectNote::create({.context = context, .countryName = "Russia"})}));
  screen.tester().pumpAndSettle();
  screen.tester().tap(find::byKey(key(DirectNote::kKey)));
  screen.tester().pumpAndSettle();
  ASSERT_EQ(engine->named("nopay_ru_direct_toggled").size(), 1u);
  EXPECT_EQ(engine->named("nopay_ru_direct_toggled")[0].props, (json::Json{{"on", true}, {"place", "checkout"}}));
  screen.expectCleanAssets();
  screen.tester().pumpWidget(ui::SizedBox::create({}));
  screen.tester().idle();
}

TEST(NopayCheckoutNotes, ThePairNoteQuotesBothPricesAndTheSharedExitCardTakesATapAnywhere) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  screen_testing::AppScreen screen({"en", 1});
  // Refers into the screen's own texts, so the screen has to stay alive as long as this name is
  // used.
  const auto& texts = *screen.texts();
  int taps = 0;
  // The second pair note has no pair price. The test expects the same sentence with an empty place
  // for it, so leaving the note out is up to whoever builds it.
  screen.show(padded({ChosenPairNote::create({.one = "4.99 USD", .pair = "8.99 USD"}),
                      ChosenPairNote::create({.key = key("no-pair"), .one = "4.99 USD"}),
                      NopaySharedExitCard::create({.line = "Shared exit from $2.5/mo", .onTap = [&taps] { ++taps; }})}));
  screen.tester().pumpAndSettle();
  EXPECT_EQ(find::text(texts.tr("nopay.a4.pair_two_chosen", {{"pair", "8.99 USD"}, {"one", "4.99 USD"}})).count(), 1u);
  EXPECT_EQ(find::text(texts.tr("nopay.a4.pair_two_chosen", {{"pair", ""}, {"one", "4.99 USD"}})).count(), 1u);
  EXPECT_EQ(find::text("Shared exit from $2.5/mo").count(), 1u);
  // One tap lands on the call and one on the offer's line. Neither text has a handler of its own,
  // so a count of 2 shows that the card around them takes both.
  screen.tester().tap(find::text(texts.tr("nopay.a4.shared_exit_cta")));
  screen.tester().tap(find::text("Shared exit from $2.5/mo"));
  screen.tester().pumpAndSettle();
  EXPECT_EQ(taps, 2);
  screen.expectCleanAssets();
  screen.tester().pumpWidget(ui::SizedBox::create({}));
  screen.tester().idle();
}

// The three notes as people see them, with the direct note on and off.
TEST(NopayCheckoutNotesScreens, InEnglishAndArabicNarrowAndWide) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  // Arabic brings the right-to-left layout, where the shared-exit card swaps its forward arrow for
  // the one pointing left.
  for (const screen_testing::ScreenLook& look : {screen_testing::ScreenLook{"en", 1}, screen_testing::ScreenLook{"ar", 1}}) {
    for (const ui::Size size : {ui::Size{400, 720}, ui::Size{1000, 720}}) {
      SCOPED_TRACE(look.name() + (size.width > 500 ? " wide" : " narrow"));
      screen_testing::AppScreen screen(look, size);
      auto engine = std::make_shared<engine_testing::ScriptedNopayEngine>();
      // Two contexts give two separate holders, so one note can be on and the other off in the
      // same picture. They can share the engine, as nothing is tapped.
      auto on = directContext(engine);
      on->homeDirect->setValue(true);
      auto off = directContext(engine);
      // The arguments are written by hand but agree with each other: 23.88 over 12 months is 1.99.
      const std::string line = screen.texts()->tr("nopay.a4.shared_exit_offer",
                                                  {{"from", "$1.99"}, {"year", "$23.88"}, {"month", "$2.5"}});
      // The second direct note gets a key of its own to tell it from the first.
      screen.show(padded({DirectNote::create({.context = on, .countryName = "Russia"}),
                          ui::SizedBox::create({.height = 10}),
                          DirectNote::create({.key = key("off"), .context = off, .countryName = "Russia"}),
                          ui::SizedBox::create({.height = 10}),
                          NopaySharedExitCard::create({.line = line, .onTap = [] {}}),
                          ui::SizedBox::create({.height = 10}),
                          ChosenPairNote::create({.one = "4.99 USD", .pair = "8.99 USD"})}));
      screen.tester().pumpAndSettle();
      // Pictures must have loaded before the screenshot, or it could show empty places.
      screen.waitForImages();
      screen.screenshot(size.width > 500 ? "nopay_checkout_notes_wide" : "nopay_checkout_notes");
      screen.expectCleanAssets();
      screen.tester().pumpWidget(ui::SizedBox::create({}));
      screen.tester().idle();
    }
  }
}

}  // namespace
}  // namespace korvel::app
