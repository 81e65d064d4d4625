/*
 * Checks the app's buttons and icon tile by pressing them and by measuring where their parts land.
 * The fixture shows one widget centred under a Localizations scope and gathers diagnostic events
 * in reports, so a test can compare the events with the runs of the action it passed in. The
 * primary buttons record an event for a press, by tap or key, before the action runs; the plain
 * ones record none and are disabled without an action. Parameterised cases build a button from an
 * action, so one test body serves several button types. The rest covers label case, the disabled
 * look, centring and arrows in both text directions.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/widgets/app_icons.h"
#include "app/widgets/buttons.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/text_by_icon_button.h"
#include "app/widgets/text_by_icon_tile.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/widgets/focus/focus_manager.h"
#include "platform/toolkit/ui/widgets/binding/widgets_binding.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;
using widget_testing::Reports;

class ButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override { text_testing::ensureGuiApplication(); }

  // A second call replaces the page in the same tester, which the tests that go through several
  // directions or languages rely on.
  void show(WidgetPtr button, std::shared_ptr<const toolkit::l10n::Localizations> l10n = widget_testing::texts({})) {
    tester.pumpWidget(Localizations::create({.localizations = std::move(l10n), .child = Center::create({.child = button})}));
    tester.pumpAndSettle();
  }

  // The tester comes first because scope is built from its executor; members are destroyed in
  // reverse order, so the scope ends before the executor goes.
  WidgetTester tester;
  toolkit::async::Executor::Scope scope{tester.executor()};
  Reports reports;
};

struct PrimaryCase {
  // Becomes the suffix of the test name, where GoogleTest allows only letters, digits and
  // underscores.
  std::string name;
  std::function<WidgetPtr(std::function<void()>)> make;
  std::string control;
};

class PrimaryButtonPressTest : public ButtonsTest, public ::testing::WithParamInterface<PrimaryCase> {};

TEST_P(PrimaryButtonPressTest, EachPressRecordsOneEventBeforeTheAction) {
  // Holds the number of recorded events at each run of the action. The first press must give 1 and
  // the second 2; an action that ran before the recording would give 0 and 1.
  std::vector<std::size_t> eventsSeenByAction;
  show(GetParam().make([&] { eventsSeenByAction.push_back(reports.events.size()); }));
  const Finder button = find::byType<PrimaryTextButton>().count() ? find::byType<PrimaryTextButton>()
                                                                   : find::byType<PrimaryIconButton>();
  tester.tap(button);
  tester.pump();
  tester.tap(button);
  tester.pump();
  const UiDiagnosticEvent expected{"ui_action", {{"action", "activate"}, {"control", GetParam().control}}};
  EXPECT_EQ(reports.events, (std::vector<UiDiagnosticEvent>{expected, expected}));
  // The action ran after its own press was recorded, once per press.
  EXPECT_EQ(eventsSeenByAction, (std::vector<std::size_t>{1, 2}));
}

TEST_P(PrimaryButtonPressTest, AKeyPressOnTheFocusedButtonRecordsToo) {
  int runs = 0;
  show(GetParam().make([&] { ++runs; }));
  // Tab moves the focus to the button, the only one on the page, and Enter activates it, so this
  // press takes the keyboard path instead of a tap.
  tester.sendKeyEvent(LogicalKey::tab);
  tester.pump();
  tester.sendKeyEvent(LogicalKey::enter);
  tester.pump();
  EXPECT_EQ(runs, 1);
  ASSERT_EQ(reports.events.size(), 1u);
  EXPECT_EQ(reports.events[0].properties.back().second, GetParam().control);
}

INSTANTIATE_TEST_SUITE_P(
    Primary, PrimaryButtonPressTest,
    ::testing::Values(
        PrimaryCase{"text",
                    [](std::function<void()> action) {
                      return PrimaryTextButton::create({.label = "Continue", .onPressed = std::move(action)});
                    },
                    "primary_text_button"},
        PrimaryCase{"icon",
                    [](std::function<void()> action) {
                      return PrimaryIconButton::create({.icon = Icons::arrowBack, .onPressed = std::move(action)});
                    },
                    "primary_icon_button"}),
    [](const auto& info) { return info.param.name; });

// The press is recorded even with no action set, which shows that the button took the tap, unlike
// the plain buttons, which are disabled then.
TEST_F(ButtonsTest, PrimaryButtonsStayEnabledWithoutAnAction) {
  show(PrimaryTextButton::create({.label = "Go"}));
  tester.tap(find::byType<PrimaryTextButton>());
  tester.pump();
  EXPECT_EQ(reports.events.size(), 1u);
}

TEST_F(ButtonsTest, ThePrimaryLabelIsUpperCasedInTheLanguageShown) {
  show(PrimaryTextButton::create({.label = "izin ver", .onPressed = [] {}}), widget_testing::texts({}, "tr"));
  EXPECT_TRUE(find::text("\u0130Z\u0130N VER").exists());
  show(PrimaryTextButton::create({.label = "continue", .onPressed = [] {}}));
  EXPECT_TRUE(find::text("CONTINUE").exists());
}

struct PlainCase {
  std::string name;
  // Also called with nullptr, which gives the button an empty onPressed. Every case must use the
  // text "Label", because the tests find the button by it.
  std::function<WidgetPtr(std::function<void()>)> make;
};

class PlainButtonTest : public ButtonsTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainButtonTest, PressesRunTheActionWithoutDiagnostics) {
  int runs = 0;
  show(GetParam().make([&] { ++runs; }));
  tester.tap(find::text("Label"));
  tester.pump();
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(reports.events.empty());
}

TEST_P(PlainButtonTest, WithoutAnActionItIsADisabledButtonThatTakesNoFocus) {
  show(GetParam().make(nullptr));
  SemanticsTester semantics(tester);
  EXPECT_TRUE(semantics.contains({.label = "Label", .button = true, .enabled = false})) << semantics.dump();
  EXPECT_FALSE(semantics.contains({.label = "Label", .hasTap = true}));
  // If the button could take focus, Tab would give it the primary focus, as it does for the
  // primary buttons; here the primary focus must stay null.
  tester.sendKeyEvent(LogicalKey::tab);
  tester.pump();
  EXPECT_EQ(tester.binding().service<FocusManager>().primaryFocus(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Plain, PlainButtonTest,
    ::testing::Values(
        PlainCase{"secondary",
                  [](std::function<void()> a) {
                    return SecondaryTextButton::create({.label = "Label", .onPressed = std::move(a)});
                  }},
        PlainCase{"triply",
                  [](std::function<void()> a) {
                    return TriplyTextButton::create({.label = "Label", .onPressed = std::move(a)});
                  }},
        PlainCase{"under",
                  [](std::function<void()> a) {
                    return UnderTextButton::create({.label = "Label", .onPressed = std::move(a)});
                  }},
        PlainCase{"text_by_icon",
                  [](std::function<void()> a) {
                    return TextByIconButton::create({.label = "Label", .onPressed = std::move(a), .width = 240});
                  }}),
    [](const auto& info) { return info.param.name; });

TEST_F(ButtonsTest, TextByIconButtonWithoutActionShowsTheDisabledLook) {
  show(TextByIconButton::create({.label = "Label", .width = 240, .backgroundColor = Color(0xFF3D7BFF)}));
  const auto& text = tester.widget<Text>(find::text("Label"));
  // White at 45 percent of its alpha is expected for the label even though the button is given its
  // own background colour.
  EXPECT_EQ(text.props.style->color, Color(0xFFFFFFFF).scaleAlpha(0.45));
}

// A centred label sits on the button's centre line whether the leading slot shows an icon,
// stays empty (the asset cannot load: no bundle here) or holds a view, in both directions.
struct CentredLabelCase {
  std::string name;
  std::optional<double> width;
  bool leadingView;
  TextDirection direction;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the object's bytes.
void PrintTo(const CentredLabelCase& c, std::ostream* out) { *out << c.name; }

class TextByIconCentredLabelTest : public ButtonsTest, public ::testing::WithParamInterface<CentredLabelCase> {};

TEST_P(TextByIconCentredLabelTest, TheLabelIsCentredOnTheButton) {
  const CentredLabelCase& c = GetParam();
  const KeyRef key = ValueKey<std::string>::make("button");
  TextByIconButtonProps props{.key = key, .label = "Share", .onPressed = [] {}, .width = c.width, .height = 52};
  // Either way the leading slot is in use: the view is a square of kIconSide, and the asset is
  // named but cannot load here. A label centred only in the space after the slot would sit to one
  // side.
  if (c.leadingView) {
    props.leading = SizedBox::square(TextByIconButton::kIconSide);
  } else {
    props.leadingAsset = "assets/images/buttons/share.png";
  }
  show(Directionality::create({.textDirection = c.direction, .child = TextByIconButton::create(std::move(props))}));
  const Rect button = tester.getRect(find::byKey(key));
  const Rect label = tester.getRect(find::text("Share"));
  EXPECT_NEAR(label.center().dx, button.center().dx, 0.5) << "label " << label.left << ".." << label.right << " in "
                                                        << button.left << ".." << button.right;
}

INSTANTIATE_TEST_SUITE_P(Slots, TextByIconCentredLabelTest,
                         ::testing::Values(CentredLabelCase{"FixedWidthEmptySlot", 320.0, false, TextDirection::ltr},
                                           CentredLabelCase{"ContentWidthEmptySlot", std::nullopt, false, TextDirection::ltr},
                                           CentredLabelCase{"FixedWidthLeadingView", 320.0, true, TextDirection::ltr},
                                           CentredLabelCase{"FixedWidthRightToLeft", 320.0, false, TextDirection::rtl}),
                         [](const auto& info) { return info.param.name; });

// The width, height and leading asset match the fixed-width centred case; the trailing asset is
// what makes the label start at the slot instead. It must begin 1 + 20 + 22 + 12 = 55 units from
// the button's left edge.
TEST_F(ButtonsTest, WithATrailingIconTheLabelStartsAfterTheLeadingSlot) {
  const KeyRef key = ValueKey<std::string>::make("button");
  show(TextByIconButton::create({.key = key, .label = "Share", .onPressed = [] {}, .width = 320, .height = 52,
                                 .gap = 12, .leadingAsset = "assets/images/buttons/share.png",
                                 .trailingAsset = "assets/images/buttons/share.png"}));
  const Rect button = tester.getRect(find::byKey(key));
  // The 1-unit border, 20 of padding, the 22 slot and the 12 gap.
  EXPECT_NEAR(tester.getRect(find::text("Share")).left, button.left + 1 + 20 + 22 + 12, 0.5);
}

// The title and the 28 high badge share a row, so equal vertical centres show that no space is
// kept for the missing subtitle.
TEST_F(ButtonsTest, ATileWithoutSubtitleCentresItsTitleBesideTheBadge) {
  const KeyRef badge = ValueKey<std::string>::make("badge");
  show(SizedBox::create({.width = 360, .child = TextByIconTile::create(
                             {.title = "Kill switch", .onPressed = [] {},
                              .leadingBadge = SizedBox::create({.key = badge, .width = 28, .height = 28})})}));
  EXPECT_NEAR(tester.getRect(find::text("Kill switch")).center().dy, tester.getRect(find::byKey(badge)).center().dy, 0.5);
}


// The row's end is on the right in left-to-right text and on the left in right-to-left text, so
// the expected chevron flips.
TEST_F(ButtonsTest, ATilesArrowPointsTowardsTheRowsEndInBothDirections) {
  for (const auto& [direction, expected] : {std::pair{TextDirection::ltr, Icons::chevronRight},
                                            std::pair{TextDirection::rtl, AppIcons::chevronLeft}}) {
    show(Directionality::create({.textDirection = direction,
                                 .child = SizedBox::create({.width = 360, .child = TextByIconTile::create(
                                     {.title = "Kill switch", .onPressed = [] {}, .trailingArrow = true})})}));
    EXPECT_EQ(tester.widget<Icon>(find::byType<Icon>()).props.icon, expected);
  }
}


TEST_F(ButtonsTest, TheBackArrowPointsTowardsThePagesStart) {
  // Icons::arrowBack is passed in both runs, so the change to arrowForward must come from the
  // button, which takes the direction from the Directionality above it.
  for (const auto& [direction, expected] : {std::pair{TextDirection::ltr, Icons::arrowBack},
                                            std::pair{TextDirection::rtl, AppIcons::arrowForward}}) {
    show(Directionality::create({.textDirection = direction,
                                 .child = PrimaryIconButton::create({.icon = Icons::arrowBack, .onPressed = [] {}})}));
    EXPECT_EQ(tester.widget<Icon>(find::byType<Icon>()).props.icon, expected);
  }
  // Other icons keep their look.
  show(Directionality::create({.textDirection = TextDirection::rtl,
                               .child = PrimaryIconButton::create({.icon = Icons::close, .onPressed = [] {}})}));
  // Checked right to left, because that is where a swap applied to too many icons would show.
  EXPECT_EQ(tester.widget<Icon>(find::byType<Icon>()).props.icon, Icons::close);
}

}  // namespace
}  // namespace korvel::app
