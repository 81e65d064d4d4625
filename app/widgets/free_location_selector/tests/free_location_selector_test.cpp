// The free location selector: the label and flag it shows for the current choice, the rows
// and marks of its sheet, what a pick calls (also the current entry), that a dismissal and a
// disabled selector call nothing, that a selector gone from the screen is not called, and
// screenshots of the button and the sheet in English and Arabic
// (test_output/screens/free_location_selector[_sheet]_<look>.png).

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/utils/testing/app_screenshots.h"
#include "app/widgets/free_location_selector/free_location_selector.h"
#include "app/widgets/text_by_icon_button.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/images/image.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/single_child/padding.h"

namespace korvel::app {
namespace {

namespace ui = toolkit::ui;
using screen_testing::AppScreen;
using screen_testing::ScreenLook;
using Cities = FreeLocationSelectorProps<std::int64_t>;

ui::KeyRef key(std::string name) { return ui::ValueKey<std::string>::make(std::move(name)); }
// Builds the key as the sheet does: index 2 gives "free-location-option-2".
std::string rowKey(std::size_t index) { return FreeLocationSelectorButton::kRowKeyPrefix + std::to_string(index); }

// The three codes cover a lowercase one, an uppercase one and an empty one. `onChanged` is left
// out, so the selector is disabled until a test sets it.
Cities cities(std::optional<std::int64_t> value) {
  return {.value = value,
          .fieldLabel = "Exit city",
          .items = {{101, "Frankfurt"}, {102, "Helsinki"}, {103, "Amsterdam"}},
          .flagCodes = {{101, "de"}, {102, "FI"}, {103, ""}}};
}

// The cast is unchecked: the key has to belong to a TextByIconButton. The reference points into
// the widget tree, so fetch it again after anything that rebuilds the button.
const TextByIconButton& buttonAt(const std::string& name) {
  const ui::Finder found = ui::find::byKey(key(name));
  return static_cast<const TextByIconButton&>(*found.first().evaluate().at(0)->widget());
}

// Holds the selector on screen until told to take it away.
struct HostProps {
  toolkit::ui::KeyRef key;
  ui::WidgetPtr child;
  // Points to a function owned by the test, which the host fills in. It must not be null, as
  // `initState` writes through it unconditionally.
  std::function<void()>* hide = nullptr;
};
class Host final : public ui::PropsWidget<Host, ui::StatefulWidget, HostProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<ui::StateBase> createState() const override;
};
class HostState final : public ui::State<Host> {
 public:
  // Hands the test a switch that takes the child away. The function holds a plain pointer to this
  // state, so it may be called only while the host is on screen.
  void initState() override {
    *widget().props.hide = [this] { setState([this] { _shown = false; }); };
  }
  // Replacing the child with an empty box unmounts the selector alone; the host, the page and a
  // sheet opened above them remain.
  ui::WidgetPtr build(ui::BuildContext&) override {
    return ui::Padding::create({.padding = ui::EdgeInsetsGeometry(ui::EdgeInsets::all(16)),
                                .child = ui::Column::create({.children = {_shown ? widget().props.child
                                                                                 : ui::SizedBox::create({})}})});
  }

 private:
  bool _shown = true;
};
std::shared_ptr<ui::StateBase> Host::createState() const { return std::make_shared<HostState>(); }

// Shows the selector inside a host. The host gets the address of `hide`, so a screen must not be
// copied or moved after construction.
struct Screen {
  explicit Screen(Cities props, const ScreenLook& look = {"en", 1}) : screen(look) {
    screen.show(Host::create({.child = FreeLocationSelector<std::int64_t>::create(std::move(props)), .hide = &hide}));
    screen.tester().pumpAndSettle();
  }
  void tap(const std::string& name) {
    screen.tester().tap(ui::find::byKey(key(name)));
    screen.tester().pumpAndSettle();
  }
  // The first row stands for the whole sheet, which works because each test here has at least one
  // entry.
  bool sheetShown() const { return ui::find::byKey(key(rowKey(0))).exists(); }
  AppScreen screen;
  std::function<void()> hide;
};

// The cases check the computed choices directly, without a screen; the end of the test then checks
// that the button really shows them.
TEST(FreeLocationSelectorTest, ShowsTheLabelAndFlagOfTheCurrentChoice) {
  struct Case {
    const char* name;
    Cities props;
    std::string label;
    std::string flag;
  };
  Cities initialOnly = cities(std::nullopt);
  initialOnly.initialValue = 102;
  // The value 7 is in neither the entries nor the flag codes, so the label has to fall back and
  // the flag stays empty.
  Cities hintOnly = cities(7);
  hintOnly.fieldLabel.reset();
  hintOnly.hint = "Choose a city";
  Cities neither = cities(7);
  neither.fieldLabel.reset();
  // Label and flag are looked up separately: 7 still has no entry, yet its pair here gives the
  // flag "se" beside an empty label.
  neither.flagCodes.push_back({7, "se"});
  Cities twice = cities(102);
  // A second entry with the value 102; the label shown must stay that of the first.
  twice.items.push_back({102, "Helsinki again"});
  Cities valueOverInitial = cities(101);
  valueOverInitial.initialValue = 102;
  const std::vector<Case> cases = {
      {"value", cities(101), "Frankfurt", "de"},
      {"initial value when no value", initialOnly, "Helsinki", "FI"},
      {"value wins over the initial value", valueOverInitial, "Frankfurt", "de"},
      {"no match: the field label", cities(7), "Exit city", ""},
      {"no match, no field label: the hint", hintOnly, "Choose a city", ""},
      {"neither: empty, the flag still follows the codes", neither, "", "se"},
      {"an empty code: no flag", cities(103), "Amsterdam", ""},
      {"two entries of one value: the first label", twice, "Helsinki", "FI"},
      {"nothing chosen", cities(std::nullopt), "Exit city", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FreeLocationChoices choices = FreeLocationSelector<std::int64_t>::choicesOf(c.props);
    EXPECT_EQ(choices.shownLabel, c.label);
    // "FI" is expected in capitals because the choices carry the code as given; it is lowercased
    // only when the flag image is made.
    EXPECT_EQ(choices.shownFlagCode, c.flag);
  }
  Screen shown(cities(102));
  EXPECT_EQ(buttonAt(FreeLocationSelectorButton::kButtonKey).props.label, "Helsinki");
  EXPECT_TRUE(buttonAt(FreeLocationSelectorButton::kButtonKey).props.leading) << "the flag stands before the label";
  EXPECT_EQ(buttonAt(FreeLocationSelectorButton::kButtonKey).props.trailingAsset, FreeLocationSelectorButton::kArrowAsset);
}

// Every row whose value equals the current one is marked, so both entries of 102 carry the check,
// although the button takes its label from the first alone.
TEST(FreeLocationSelectorTest, SheetListsEveryEntryAndMarksTheCurrentOnes) {
  Cities twice = cities(102);
  twice.items.push_back({102, "Helsinki again"});
  // Does nothing, but its presence is what enables the button, so that the sheet can open.
  twice.onChanged = [](const std::int64_t&) {};
  Screen screen(twice);
  screen.tap(FreeLocationSelectorButton::kButtonKey);
  ASSERT_TRUE(screen.sheetShown());
  const std::vector<std::pair<std::string, bool>> rows = {
      {"Frankfurt", false}, {"Helsinki", true}, {"Amsterdam", false}, {"Helsinki again", true}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const TextByIconButton& row = buttonAt(rowKey(i));
    EXPECT_EQ(row.props.label, rows[i].first);
    EXPECT_EQ(row.props.trailingAsset, rows[i].second ? FreeLocationSelectorButton::kCheckedAsset
                                                      : FreeLocationSelectorButton::kUncheckedAsset);
    // `leading` is null for an empty code, so its presence tells whether the row has a flag.
    EXPECT_EQ(static_cast<bool>(row.props.leading), i != 2) << "Amsterdam has an empty code";
  }
}

// The picked index is turned back into a value by position: row 2 gives 103, and row 1 gives 102
// even though that is already the current choice.
TEST(FreeLocationSelectorTest, PickingCallsOnChangedAndClosesTheSheet) {
  struct Case {
    const char* name;
    std::size_t row;
    std::int64_t value;
  };
  const std::vector<Case> cases = {
      {"another entry", 2, 103},
      {"the current entry", 1, 102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the screen, so it outlives the callback that writes to it.
    std::vector<std::int64_t> picked;
    Cities props = cities(102);
    props.onChanged = [&picked](const std::int64_t& id) { picked.push_back(id); };
    Screen screen(props);
    screen.tap(FreeLocationSelectorButton::kButtonKey);
    screen.tap(rowKey(c.row));
    // Comparing the whole list also proves that the callback ran exactly once.
    EXPECT_EQ(picked, std::vector<std::int64_t>{c.value});
    EXPECT_FALSE(screen.sheetShown());
  }
}

// Both ways close the sheet without an index, so the completion has nothing to pass on.
TEST(FreeLocationSelectorTest, ClosingWithoutAChoiceCallsNothing) {
  for (const char* way : {"outside", "escape"}) {
    SCOPED_TRACE(way);
    int calls = 0;
    Cities props = cities(101);
    props.onChanged = [&calls](const std::int64_t&) { ++calls; };
    Screen screen(props);
    screen.tap(FreeLocationSelectorButton::kButtonKey);
    // Without this check the test would pass even if the sheet had never opened.
    ASSERT_TRUE(screen.sheetShown());
    if (std::string(way) == "outside") {
      // A point near the top edge, above the sheet, which rises from the bottom.
      screen.screen.tester().tapAt({200, 5});
    } else {
      screen.screen.tester().sendKeyEvent(ui::LogicalKey::escape);
    }
    screen.screen.tester().pumpAndSettle();
    EXPECT_FALSE(screen.sheetShown());
    EXPECT_EQ(calls, 0);
  }
}

// `cities` sets no `onChanged`, so the choices carry no `onPicked` and the button gets no
// callback. The tap is still made, to prove that it opens nothing.
TEST(FreeLocationSelectorTest, WithoutOnChangedItCannotBeOpened) {
  Screen screen(cities(101));
  EXPECT_FALSE(buttonAt(FreeLocationSelectorButton::kButtonKey).enabled());
  screen.tap(FreeLocationSelectorButton::kButtonKey);
  EXPECT_FALSE(screen.sheetShown());
}

TEST(FreeLocationSelectorTest, ASelectorGoneFromTheScreenIsNotCalled) {
  int calls = 0;
  Cities props = cities(101);
  props.onChanged = [&calls](const std::int64_t&) { ++calls; };
  Screen screen(props);
  screen.tap(FreeLocationSelectorButton::kButtonKey);
  ASSERT_TRUE(screen.sheetShown());
  // Takes the selector away while its sheet is open. The sheet is a route of its own and stays, so
  // a row can still be tapped.
  screen.hide();
  screen.screen.tester().pumpAndSettle();
  // Makes sure that the selector has really left the tree before the pick, as otherwise the test
  // would not reach the case it is about.
  ASSERT_FALSE(ui::find::byKey(key(FreeLocationSelectorButton::kButtonKey)).exists());
  // The pick still closes the sheet with index 1, but the completion finds the state unmounted and
  // drops it.
  screen.tap(rowKey(1));
  EXPECT_FALSE(screen.sheetShown());
  EXPECT_EQ(calls, 0);
}

// Takes two pictures per look from one screen, first the closed button and then the sheet over it.
TEST(FreeLocationSelectorScreensTest, InEveryLook) {
  KORVEL_REQUIRE_PROGRAM_FONTS();
  for (const ScreenLook& look : screen_testing::screenLooks()) {
    SCOPED_TRACE(look.name());
    Cities props = cities(102);
    props.onChanged = [](const std::int64_t&) {};
    Screen screen(props, look);
    screen.screen.waitForImages();
    screen.screen.screenshot("free_location_selector");
    screen.tap(FreeLocationSelectorButton::kButtonKey);
    // A second wait is needed, since the rows bring flags and marks that the button alone did not
    // load.
    screen.screen.waitForImages();
    screen.screen.screenshot("free_location_selector_sheet");
    screen.screen.expectCleanAssets();
  }
}

}  // namespace
}  // namespace korvel::app
