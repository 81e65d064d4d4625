// The past-due payment sheet as the prompt shows it (a modal bottom sheet): which lead,
// notes and buttons each combination of remedies gives, the card's lines, the access box
// with and without a date, the actions it runs, and screenshots in every look.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/utils/dates/service_dates.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/checkout/past_due/past_due_payment_sheet.h"
#include "app/widgets/korvel_palette.h"
#include "lib/time/iso8601.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/builders/builder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using namespace std::chrono_literals;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// Builds the same kind of key as the sheet does, from a name instead of a constant, so the helpers
// below can look up both its controls and the test's own "open" button.
ui::KeyRef key(const std::string& name) { return ui::ValueKey<std::string>::make(name); }

// Parsed before the tests run, and dereferenced without a check, so the literals must stay valid.
// The two dates are five days apart, so a text that took the wrong one would not match.
const time::MicroTime kUntil = *time::parseIso8601("2027-01-20T12:00:00Z");
const time::MicroTime kChargeAt = *time::parseIso8601("2027-01-25T12:00:00Z");

// A service with its data filled in but no remedy: the callbacks are unset and chargeNow keeps its
// default of false. Each test adds the remedies it is about and clears what it wants to be
// missing.
PastDuePaymentSheetProps baseProps() {
  return PastDuePaymentSheetProps{.place = ServiceLocationLabel{.title = "Norway", .city = "Oslo", .flagCode = "no"},
                                  .ipv4 = "198.51.100.7",
                                  .subscriptionId = 7,
                                  .accessUntil = kUntil,
                                  .totalLine = "9.99 EUR / 3 mo.",
                                  .others = 1,
                                  .chargeAt = kChargeAt};
}

// The sheet over a page whose button opens it, as the past-due prompt opens it.
class SheetWorld {
 public:
  explicit SheetWorld(const ScreenLook& look, ui::Size size = {400, 820}) : screen(look, size) {}
  // Members are destroyed in reverse order, so pressed would go before screen while the sheet's
  // callbacks still point to it. Emptying the tree here and letting pending work run takes the
  // sheet down while both are alive.
  ~SheetWorld() {
    screen.tester().pumpWidget(ui::SizedBox::create({}));
    screen.tester().idle();
  }

  // Takes the props by value because it rewrites their actions; the test's own copy stays as it
  // was.
  void open(PastDuePaymentSheetProps props) {
    // The callbacks hold a pointer to the member list, so a world has to stay in place for as long
    // as its sheet is shown.
    auto* pressed = &this->pressed;
    // Replaces an action only if the test has set one, since a set callback is what makes the
    // button appear. What the callback did does not matter, which is why tests pass empty ones:
    // its name is recorded instead.
    auto wire = [pressed](std::function<void()>& action, const char* name) {
      if (action) action = [pressed, name] { pressed->push_back(name); };
    };
    wire(props.onRebind, "rebind");
    wire(props.onPayOnce, "pay-once");
    // These two do not depend on the remedies, so they are wired without a check.
    props.onLater = [pressed] { pressed->push_back("later"); };
    props.onClose = [pressed] { pressed->push_back("close"); };
    // The props are captured by value at each level, because the sheet can be built again after
    // open has returned and its parameter is gone.
    screen.show(ui::Builder::create({.builder = [props](ui::BuildContext& context) {
      return ui::Center::create({.child = ui::TextButton::create(
                                     {.key = key("open"),
                                      .onPressed =
                                          [&context, props] {
                                            // The sheet's result is dropped with ignore, as the
                                            // tests read the recorded names instead. The maximum
                                            // width is the sheet's own constant, so the route and
                                            // the content agree on it.
                                            ui::showModalBottomSheet(
                                                context, {.builder = [props](ui::BuildContext&) { return PastDuePaymentSheet::create(props); },
                                                          .isScrollControlled = true,
                                                          .maxWidth = PastDuePaymentSheet::kMaxWidth,
                                                          .backgroundColor = KorvelPalette::darkSurface})
                                                .ignore();
                                          },
                                      .child = ui::Text::create({.data = "open"})})});
    }}));
    // The tap opens the sheet, and six steps of 100 ms give its entrance 600 ms to finish. Tapping
    // a control while the sheet still moves could miss it.
    screen.tester().tap(ui::find::byKey(key("open")));
    for (int i = 0; i < 6; ++i) screen.tester().pump(100ms);
  }
  bool shows(const std::string& name) const { return ui::find::byKey(key(name)).exists(); }
  // The key must belong to a Text widget. This suits the lead, the notes and the card's lines, but
  // not the keys of buttons, for which shows is enough.
  std::string text(const std::string& name) { return screen.tester().widget<ui::Text>(ui::find::byKey(key(name))).props.data; }
  std::string tr(const std::string& k, const toolkit::l10n::Args& args = {}) { return screen.texts()->tr(k, args); }
  // Uses the same two functions as the sheet, so the expected texts follow the date format of the
  // look instead of spelling it out.
  std::string date(time::MicroTime at) { return formatServiceDate(at, serviceDateLocale(*screen.texts())); }

  AppScreen screen;
  std::vector<std::string> pressed;
};

// Takes the first entry of the list of looks, so the order of that list matters here.
ScreenLook english() { return screen_testing::screenLooks()[0]; }

// The full sheet: both remedies, an address, both dates and one further service. It covers each
// keyed text with its data present.
TEST(PastDuePaymentSheetTest, BothRemediesRebindFirstWithThePayOnceButtonSecondary) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SheetWorld w(english());
  PastDuePaymentSheetProps props = baseProps();
  props.onRebind = [] {};
  props.onPayOnce = [] {};
  w.open(props);
  EXPECT_EQ(w.text(PastDuePaymentSheet::kLeadKey), w.tr("pastdue_lead"));
  EXPECT_EQ(w.text(PastDuePaymentSheet::kPlaceKey), "Norway · Oslo");
  EXPECT_EQ(w.text(PastDuePaymentSheet::kLineKey), "198.51.100.7 · #7 · 9.99 EUR / 3 mo.");
  EXPECT_EQ(w.text(PastDuePaymentSheet::kUntilKey), w.tr("pastdue_works_until", {{"date", w.date(kUntil)}}));
  EXPECT_EQ(w.text(PastDuePaymentSheet::kOthersKey), w.screen.texts()->plural("pastdue_others", 1, {{"count", "1"}}));
  // chargeNow is false and a date is given, so the note must name the charge date and not the end
  // of access.
  EXPECT_EQ(w.text(PastDuePaymentSheet::kRebindNoteKey), w.tr("pastdue_rebind_note_later", {{"date", w.date(kChargeAt)}}));
  EXPECT_TRUE(w.shows(PastDuePaymentSheet::kPayOnceNoteKey));
  // Counting by type checks the roles: a second filled button would fail here even if both
  // remedies worked.
  EXPECT_EQ(ui::find::byType<ui::FilledButton>().count(), 1u) << "rebind is the one primary button";
  EXPECT_EQ(ui::find::byType<ui::OutlinedButton>().count(), 1u) << "pay once is the secondary one";
  EXPECT_TRUE(ui::find::descendant(ui::find::byType<ui::FilledButton>(), ui::find::text(w.tr("pastdue_rebind"))).exists());

  // The recording callbacks do not close the sheet, so all four controls can be tapped in one
  // opening. Comparing the whole list afterwards checks the order too, and that no tap reported
  // twice.
  for (const char* control : {PastDuePaymentSheet::kRebindKey, PastDuePaymentSheet::kPayOnceKey,
                              PastDuePaymentSheet::kLaterKey, PastDuePaymentSheet::kCloseKey}) {
    w.screen.tester().tap(ui::find::byKey(key(control)));
    w.screen.tester().pump(50ms);
  }
  EXPECT_EQ(w.pressed, (std::vector<std::string>{"rebind", "pay-once", "later", "close"}));
}

// Without a rebind the single payment takes over the filled style, and both the rebind button and
// its note are gone.
TEST(PastDuePaymentSheetTest, OnlyPayOnceMakesItThePrimaryButtonWithoutARebindNote) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SheetWorld w(english());
  PastDuePaymentSheetProps props = baseProps();
  props.onPayOnce = [] {};
  w.open(props);
  EXPECT_EQ(w.text(PastDuePaymentSheet::kLeadKey), w.tr("pastdue_lead_once"));
  EXPECT_FALSE(w.shows(PastDuePaymentSheet::kRebindKey));
  EXPECT_FALSE(w.shows(PastDuePaymentSheet::kRebindNoteKey));
  EXPECT_EQ(ui::find::byType<ui::FilledButton>().count(), 1u);
  EXPECT_EQ(ui::find::byType<ui::OutlinedButton>().count(), 0u);
  EXPECT_TRUE(ui::find::descendant(ui::find::byType<ui::FilledButton>(), ui::find::text(w.tr("pastdue_pay_once"))).exists());
}

// Also clears the optional data, so one pass covers the undated access texts, the missing others
// line and a detail line that starts with the id.
TEST(PastDuePaymentSheetTest, OnlyRebindWithItsNotesAndNoDates) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  struct Case {
    bool chargeNow;
    std::optional<time::MicroTime> chargeAt;
    const char* noteKey;
  };
  // The first case sets chargeNow and a date together to show that the date is then ignored; the
  // second has neither and must fall back to the undated note.
  for (const Case& c : {Case{true, kChargeAt, "pastdue_rebind_note"}, Case{false, std::nullopt, "pastdue_rebind_note_later_nodate"}}) {
    SheetWorld w(english());
    PastDuePaymentSheetProps props = baseProps();
    props.onRebind = [] {};
    props.chargeNow = c.chargeNow;
    props.chargeAt = c.chargeAt;
    // An empty access date changes two texts, the line and its hint, and both are checked below.
    props.accessUntil.reset();
    props.others = 0;
    props.ipv4.clear();
    w.open(props);
    EXPECT_EQ(w.text(PastDuePaymentSheet::kLeadKey), w.tr("pastdue_lead_rebind"));
    EXPECT_EQ(w.text(PastDuePaymentSheet::kRebindNoteKey), w.tr(c.noteKey));
    EXPECT_FALSE(w.shows(PastDuePaymentSheet::kPayOnceKey));
    EXPECT_FALSE(w.shows(PastDuePaymentSheet::kOthersKey)) << "no further services: no others line";
    EXPECT_EQ(w.text(PastDuePaymentSheet::kUntilKey), w.tr("pastdue_works_until_nodate"));
    EXPECT_TRUE(ui::find::text(w.tr("pastdue_works_until_hint_nodate")).exists());
    EXPECT_EQ(w.text(PastDuePaymentSheet::kLineKey), "#7 · 9.99 EUR / 3 mo.") << "no address: the id and the total";
  }
}

// The screen is 420 high instead of the usual 820, too short for the sheet with both remedies.
TEST(PastDuePaymentSheetTest, ScrollsWhenTallerThanTheScreen) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  SheetWorld w(english(), {400, 420});
  PastDuePaymentSheetProps props = baseProps();
  props.onRebind = [] {};
  props.onPayOnce = [] {};
  w.open(props);
  ASSERT_TRUE(w.shows(PastDuePaymentSheet::kScrollKey));
  // The drag of 600 is longer than the screen is high, to bring the end of the content into view,
  // and the frames after it let the movement come to rest before the tap.
  w.screen.tester().drag(ui::find::byKey(key(PastDuePaymentSheet::kScrollKey)), {0, -600});
  for (int i = 0; i < 6; ++i) w.screen.tester().pump(100ms);
  w.screen.tester().tap(ui::find::byKey(key(PastDuePaymentSheet::kLaterKey)));
  w.screen.tester().pump(50ms);
  EXPECT_EQ(w.pressed, (std::vector<std::string>{"later"})) << "the later button is reached by scrolling";
}

// Two pictures in each look: the sheet with both remedies, and its shorter form with a single
// payment, no date and no further services.
TEST(PastDuePaymentSheetTest, Screenshots) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    {
      // Each picture has its own block, so the first world is taken down before the second opens.
      SheetWorld w(look);
      PastDuePaymentSheetProps props = baseProps();
      props.onRebind = [] {};
      props.onPayOnce = [] {};
      w.open(props);
      // The place's flag may load after the sheet has opened, so the picture waits for it.
      w.screen.waitForImages();
      w.screen.screenshot("past_due_sheet_both");
      w.screen.expectCleanAssets();
    }
    {
      SheetWorld w(look);
      PastDuePaymentSheetProps props = baseProps();
      props.onPayOnce = [] {};
      props.accessUntil.reset();
      props.others = 0;
      w.open(props);
      w.screen.waitForImages();
      w.screen.screenshot("past_due_sheet_pay_once");
      w.screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
