// The flow B/C page kit through the tester: option cards tappable as a whole and read out as
// selectable buttons, the big button that without an action looks the same and does nothing,
// the check chip's mark for every state, the round flag or its blank disc, the scheme line's
// dimmed first hop, the top bar's own leading button; and the whole kit drawn in English and
// Arabic.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/features/nopay/flow_bc/kit/nopay_answer_chip.h"
#include "app/features/nopay/flow_bc/kit/nopay_badge.h"
#include "app/features/nopay/flow_bc/kit/nopay_big_button.h"
#include "app/features/nopay/flow_bc/kit/nopay_check_chip.h"
#include "app/features/nopay/flow_bc/kit/nopay_kit_look.h"
#include "app/features/nopay/flow_bc/kit/nopay_option_card.h"
#include "app/features/nopay/flow_bc/kit/nopay_scheme_line.h"
#include "app/features/nopay/flow_bc/kit/np_bc_app_bar.h"
#include "app/features/nopay/flow_bc/kit/np_flag.h"
#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/app_icons.h"
#include "app/widgets/badges.h"
#include "app/widgets/buttons.h"
#include "app/widgets/flags/tests/flag_set.h"
#include "lib/text/ascii_case.h"
#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/testing/widget_tester.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/wrap.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {
namespace {

using namespace std::chrono_literals;
using namespace toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;

// The key is compared by its string value, so a second call with the same name finds the widget
// created with the first.
KeyRef named(const std::string& name) { return ValueKey<std::string>::make(name); }

// Stretching gives each child the full width inside the padding: on a 400 wide screen that is 400
// - 2 * 16 = 368.
WidgetPtr padded(WidgetList children) {
  return Padding::create({.padding = EdgeInsetsGeometry(EdgeInsets::all(16)),
                          .child = Column::create({.crossAxisAlignment = CrossAxisAlignment::stretch,
                                                   .children = std::move(children)})});
}

// Icons of the given glyph under the finder's subtree (all of them without one).
std::size_t iconsOf(const IconData& glyph) {
  // The search covers the whole mounted tree, as no finder is passed in. Comparing the glyph keeps
  // other icons out of the count, such as a card's own icon next to its radio mark.
  return find::byWidgetPredicate([glyph](const Widget& w) {
           const auto* icon = dynamic_cast<const Icon*>(&w);
           return icon && icon->props.icon == glyph;
         }).count();
}

// Holds one screen at a time. Every screen has its assets checked once it is done with: by the
// next show() when it is replaced, or by TearDown when it is the last.
class NopayKitTest : public ::testing::Test {
 protected:
  void SetUp() override { KORVEL_REQUIRE_PROGRAM_FONTS(); }
  // A new screen each time: a navigator keeps the page it was first given.
  void show(WidgetPtr content) {
    // This has to come before emplace, which destroys the outgoing screen together with whatever
    // its asset check would report.
    if (current) current->expectCleanAssets();
    // A WidgetTester reference taken from the previous screen dangles from here on, so tests that
    // call show() twice go through `screen` again each time.
    current.emplace(ScreenLook{"en", 1}, Size{400, 720});
    current->show(content);
    current->tester().pump();
  }
  void TearDown() override {
    // A test that never called show() leaves the optional empty, hence the check.
    if (current) current->expectCleanAssets();
  }
  std::optional<AppScreen> current;
  // Lets tests write screen->... as if it were a plain pointer. It looks through the optional at
  // each use, so it follows whichever screen show() made last; it must not be used before the
  // first show(), when the optional is still empty.
  struct Current {
    std::optional<AppScreen>* at;
    AppScreen* operator->() const { return &**at; }
  } screen{&current};
};

// Three taps land on three different parts of the cards: a subtitle, a title and the bare end by
// the radio mark. The order of the recorded names shows that each tap reached its own card and
// fired once.
TEST_F(NopayKitTest, AnOptionCardIsTappedAnywhereAndReadAsASelectableButton) {
  std::vector<std::string> taps;
  show(padded({
      NopayOptionCard::create({.key = named("pair"), .icon = AppIcons::alternateRoute, .title = "Two VPNs",
                               .subtitle = "Entry at home, exit abroad", .selected = true,
                               .onTap = [&] { taps.push_back("pair"); }, .badge = std::string("Recommended")}),
      SizedBox::create({.height = 10}),
      NopayOptionCard::create({.key = named("single"), .icon = AppIcons::globe, .title = "One VPN",
                               .subtitle = "Straight abroad", .selected = false,
                               .onTap = [&] { taps.push_back("single"); }}),
  }));
  WidgetTester& t = screen->tester();
  t.tap(find::text("Straight abroad"));
  t.tap(find::text("Two VPNs"));
  // The radio end of the card, far from its texts.
  const Rect single = t.getRect(find::byKey(named("single")));
  // A point 20 inside the right edge at half the card's height, where only the card itself can
  // take the tap.
  t.tapAt(Offset(single.right - 20, single.center().dy));
  EXPECT_EQ(taps, (std::vector<std::string>{"single", "pair", "single"}));

  EXPECT_TRUE(find::text("Recommended").exists());
  EXPECT_EQ(find::byType<NopayBadge>().count(), 1u) << "only the card with a badge has one";
  EXPECT_EQ(iconsOf(nopay_kit::kCheck), 1u) << "the selected card's radio mark carries the check";

  SemanticsTester semantics(t);
  // The first query leaves the selected state open and so matches both cards; the second narrows
  // it to the selected one. Together they show that the unselected card is still a button.
  const std::vector<SemanticsNode> buttons = semantics.findAll({.button = true});
  const std::vector<SemanticsNode> selected = semantics.findAll({.button = true, .selected = true});
  EXPECT_EQ(buttons.size(), 2u) << semantics.dump();
  ASSERT_EQ(selected.size(), 1u) << semantics.dump();
  // Only a part of the label is looked for, since the label may hold the card's other texts
  // besides the title.
  EXPECT_NE(selected[0].config.label.find("Two VPNs"), std::string::npos) << semantics.dump();
}

// Compares two whole-screen paintings, one of a button with an action and one of a button without.
// The same size, key and label are used for both, so the action is the one difference.
TEST_F(NopayKitTest, ABigButtonWithoutAnActionLooksTheSameAndDoesNothing) {
  int taps = 0;
  show(padded({NopayBigButton::create({.key = named("go"), .label = "Start the test", .onTap = [&] { ++taps; }})}));
  // Painted before the tap, so no trace of a press can be in the picture.
  const QImage withAction = screen->tester().paintWhole();
  screen->tester().tap(find::byKey(named("go")));
  EXPECT_EQ(taps, 1);

  show(padded({NopayBigButton::create({.key = named("go"), .label = "Start the test"})}));
  // Gives any change that runs over time the chance to finish before the second picture is taken.
  screen->tester().pump(300ms);
  const QImage without = screen->tester().paintWhole();
  EXPECT_NO_THROW(screen->tester().tap(find::byKey(named("go"))));
  screen->tester().pump(300ms);
  // The count is still the 1 from the first button: the second was given no callback, and the
  // first went away with its screen.
  EXPECT_EQ(taps, 1);
  EXPECT_TRUE(withAction == without) << "an action-less button must not look disabled";
  EXPECT_EQ(screen->tester().getSize(find::byKey(named("go"))).height, 56);
}

TEST_F(NopayKitTest, ACheckChipMarksItsState) {
  // `mark` names the one glyph the chip must show; empty means that none of the three may appear.
  // `spinner` is separate because a pending chip shows progress in place of a glyph.
  struct Case {
    const char* name;
    NopayChipState state;
    bool quiet;
    std::optional<IconData> mark;
    bool spinner;
  };
  // The two quiet rows show what the flag changes: a quiet pending chip loses its spinner and has
  // no mark at all, while a quiet ok chip keeps its check.
  const Case cases[] = {
      {"ok", NopayChipState::ok, false, nopay_kit::kCheck, false},
      {"applied", NopayChipState::applied, false, nopay_kit::kCheck, false},
      {"failed", NopayChipState::failed, false, nopay_kit::kCross, false},
      {"unverified", NopayChipState::unverified, false, nopay_kit::kQuestion, false},
      {"pending", NopayChipState::pending, false, std::nullopt, true},
      {"pending, quiet", NopayChipState::pending, true, std::nullopt, false},
      {"ok, quiet", NopayChipState::ok, true, nopay_kit::kCheck, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This category's label takes in the country name, so "Russia" has to turn up as "Russia sites
    // directly" below.
    show(Align::create({.child = NopayCheckChip::create({.chip = {NopayCheckCategory::localDirect, c.state},
                                                          .countryName = "Russia",
                                                          .quiet = c.quiet})}));
    EXPECT_TRUE(find::text("Russia sites directly").exists());
    EXPECT_EQ(find::byType<CircularProgressIndicator>().exists(), c.spinner);
    // All three glyphs are counted for every case, so an extra mark fails as well as a missing
    // one: for "failed" the cross must count 1 and the check and the question mark 0.
    for (const IconData& glyph : {nopay_kit::kCheck, nopay_kit::kCross, nopay_kit::kQuestion}) {
      EXPECT_EQ(iconsOf(glyph), c.mark && *c.mark == glyph ? 1u : 0u) << int(glyph.codePoint);
    }
    // Of the states listed, only unverified explains itself, both in a tooltip and to screen
    // readers; the same flag drives both expectations, so the other states must have neither.
    const bool unverified = c.state == NopayChipState::unverified;
    EXPECT_EQ(find::byType<Tooltip>().exists(), unverified);
    SemanticsTester semantics(screen->tester());
    EXPECT_EQ(semantics.contains("Could not be verified on this network"), unverified) << semantics.dump();
  }
  // A category whose label needs no country is created without countryName.
  show(Align::create({.child = NopayCheckChip::create({.chip = {NopayCheckCategory::video, NopayChipState::ok}})}));
  EXPECT_TRUE(find::text("Video").exists());
  screen->expectCleanAssets();
}

TEST_F(NopayKitTest, AFlagForTwoLettersAndABlankDiscOtherwise) {
  KORVEL_REQUIRE_FLAG_SET();
  struct Case {
    const char* code;
    bool flag;
  };
  // "DE" and "fi" show that either letter case is accepted. The empty, three-letter and one-letter
  // codes must all fall back to the disc.
  for (const Case& c : {Case{"DE", true}, Case{"fi", true}, Case{"", false}, Case{"DEU", false}, Case{"d", false}}) {
    SCOPED_TRACE(c.code);
    // Align loosens the screen's constraints and the box sets no size of its own, so the box
    // measures exactly what npFlag takes up.
    show(Align::create({.child = SizedBox::create({.key = named("box"), .child = npFlag(c.code, 32)})}));
    // Flag pictures load asynchronously, so the checks wait until loading is over.
    screen->waitForImages();
    EXPECT_EQ(find::byType<ServicePlaceFlag>().exists(), c.flag);
    EXPECT_EQ(find::byType<Image>().exists(), c.flag);
    if (c.flag) {
      // The code handed on must be in lower case whichever way it was written: "DE" arrives as
      // "de".
      EXPECT_EQ(screen->tester().widget<ServicePlaceFlag>(find::byType<ServicePlaceFlag>()).props.countryCode,
                text::asciiLower(c.code));
    }
    // Checked for flag and disc alike, so swapping one for the other cannot shift a layout.
    EXPECT_EQ(screen->tester().getSize(find::byKey(named("box"))), (Size{32, 32}));
  }
  screen->expectCleanAssets();
}

TEST_F(NopayKitTest, TheSchemeLineDimsTheFirstHopOfADirectRoute) {
  // Looks the arrow up by its key on the current screen, so the same lambda serves both routes.
  // Numbering starts at 1, as no arrow stands before the first step.
  const auto arrowColour = [&](int i) {
    return screen->tester().widget<Icon>(find::byKey(named("nopay-scheme-arrow-" + std::to_string(i)))).props.color;
  };
  show(Align::create({.child = NopaySchemeLine::create({.steps = {"You", "Moscow", "Helsinki", "Internet"}, .direct = true})}));
  // Colours are compared with each other and not with fixed values: the first arrow must differ
  // while the rest match, whatever the palette holds.
  EXPECT_NE(arrowColour(1), arrowColour(2));
  EXPECT_EQ(arrowColour(2), arrowColour(3));
  EXPECT_EQ(find::byType<Icon>().count(), 3u) << "one arrow between each two steps";
  show(Align::create({.child = NopaySchemeLine::create({.steps = {"You", "Moscow", "Helsinki"}, .direct = false})}));
  EXPECT_EQ(arrowColour(1), arrowColour(2));
}

TEST_F(NopayKitTest, TheTopBarHasItsOwnLeadingButtonAndTheTitle) {
  int backs = 0;
  // The bar is placed in a plain column, without a page around it, which is enough to tap its
  // button and read its title.
  show(Column::create({.children = {npBcAppBar(AppIcons::chevronLeft, [&] { ++backs; }, "Your route",
                                               {.leadingKey = named("nopay-back"), .leadingTooltip = "Back"})}}));
  EXPECT_TRUE(find::text("Your route").exists());
  EXPECT_EQ(find::byType<PrimaryIconButton>().count(), 1u);
  // Either nesting will do: the tooltip may wrap the keyed button or sit inside it. The check is
  // only that the two belong together.
  EXPECT_TRUE(find::descendant(find::byType<Tooltip>(), find::byKey(named("nopay-back"))).exists() ||
              find::descendant(find::byKey(named("nopay-back")), find::byType<Tooltip>()).exists());
  screen->tester().tap(find::byKey(named("nopay-back")));
  EXPECT_EQ(backs, 1);
  show(Column::create({.children = {npBcAppBar(AppIcons::chevronLeft, [] {}, "Your route")}}));
  EXPECT_FALSE(find::byType<Tooltip>().exists()) << "no tooltip unless one is given";
}

// Every control of the kit on one page.
WidgetPtr kitGallery() {
  // The scroll view lets the page be taller than the 720 high screen without overflowing. The
  // callbacks are empty, as the page is only drawn and never tapped.
  return SingleChildScrollView::create({.child = padded({
      npBcAppBar(AppIcons::chevronLeft, [] {}, "Choose your route", {.leadingTooltip = "Back"}),
      NopayOptionCard::create({.icon = AppIcons::alternateRoute, .title = "Two VPNs",
                               .subtitle = "Entry in your country, exit abroad: sites at home keep working",
                               .selected = true, .onTap = [] {}, .badge = std::string("Recommended")}),
      SizedBox::create({.height = 10}),
      NopayOptionCard::create({.icon = AppIcons::globe, .title = "One VPN", .subtitle = "Straight abroad",
                               .onTap = [] {}, .leading = npFlag("FI", 28)}),
      SizedBox::create({.height = 10}),
      NopayOptionCard::create({.icon = AppIcons::globe, .title = "No country", .subtitle = "A blank flag",
                               .onTap = [] {}, .leading = npFlag("", 28)}),
      SizedBox::create({.height = 16}),
      NopaySchemeLine::create({.steps = {"You", "Moscow", "Helsinki", "Internet"}, .direct = true}),
      SizedBox::create({.height = 16}),
      Wrap::create({.spacing = 6, .runSpacing = 6, .children = {
          NopayAnswerChip::create({.text = "Video"}),
          NopayAnswerChip::create({.text = "Messengers"}),
          NopayCheckChip::create({.chip = {NopayCheckCategory::foreign, NopayChipState::ok}}),
          NopayCheckChip::create({.chip = {NopayCheckCategory::video, NopayChipState::failed}}),
          NopayCheckChip::create({.chip = {NopayCheckCategory::social, NopayChipState::unverified}}),
          NopayCheckChip::create({.chip = {NopayCheckCategory::messenger, NopayChipState::pending}}),
          NopayCheckChip::create({.chip = {NopayCheckCategory::localDirect, NopayChipState::applied},
                                  .countryName = "Russia"}),
          NopayCheckChip::create({.chip = {NopayCheckCategory::speed, NopayChipState::pending}, .quiet = true}),
      }}),
      SizedBox::create({.height = 20}),
      NopayBigButton::create({.label = "Start the free test: a long label that takes two lines", .onTap = [] {}}),
  })});
}

// Draws the gallery for each look at a narrow and a wide size, with a new screen for every
// combination so that nothing carries over from one picture to the next.
TEST(NopayKitScreensTest, TheKitInEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    for (const Size size : {Size{400, 720}, Size{900, 720}}) {
      AppScreen screen(look, size);
      screen.show(kitGallery());
      // Longer than the option card's 200 ms colour change. The time is fixed because the pending
      // chip's spinner keeps turning, so waiting for all animation to stop would never end.
      screen.tester().pump(400ms);
      screen.waitForImages();
      // The size goes into the name so that the two pictures of one look stay apart: 400 gives the
      // plain name, 900 the wide one.
      screen.screenshot(size.width > 400 ? "nopay_bc_kit_wide" : "nopay_bc_kit");
      screen.expectCleanAssets();
    }
  }
}

}  // namespace
}  // namespace korvel::app
