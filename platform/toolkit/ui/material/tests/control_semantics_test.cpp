// What the themed controls say to readers: one node per control with its role and state,
// a tap action only while enabled, decorative parts left out, live regions for progress
// and errors, text fields that never give away a secret, and dialogs as route scopes.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/toolkit/ui/material/surfaces/alert_dialog.h"
#include "platform/toolkit/ui/material/buttons.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/material/progress_indicator.h"
#include "platform/toolkit/ui/material/selectors.h"
#include "platform/toolkit/ui/material/surfaces/surfaces.h"
#include "platform/toolkit/ui/material/tests/material_test_support.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/material/toggles.h"
#include "platform/toolkit/ui/material/tooltip.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/text.h"

namespace korvel::toolkit::ui {
namespace {

using material_testing::makeTester;
using material_testing::themed;

WidgetPtr text(std::string data) { return Text::create({.data = std::move(data)}); }

// A control built enabled (with `pressed` as its callback) or disabled (without one), the
// query that finds its node, and what the node must say besides being enabled or not.
struct ControlCase {
  const char* name;
  std::function<WidgetPtr(std::function<void()> pressed)> build;
  SemanticsQuery query;
  std::function<void(const SemanticsConfiguration&)> check;
};

std::function<void(bool)> asChange(const std::function<void()>& pressed) {
  if (!pressed) return nullptr;
  return [pressed](bool) { pressed(); };
}

void isButton(const SemanticsConfiguration& c) { EXPECT_TRUE(c.isButton); }

const ControlCase kControls[] = {
    {"filled", [](auto p) { return FilledButton::create({.onPressed = p, .child = text("Connect")}); },
     {.label = "Connect"}, isButton},
    {"elevated", [](auto p) { return ElevatedButton::create({.onPressed = p, .child = text("Connect")}); },
     {.label = "Connect"}, isButton},
    {"outlined", [](auto p) { return OutlinedButton::create({.onPressed = p, .child = text("Retry")}); },
     {.label = "Retry"}, isButton},
    {"text", [](auto p) { return TextButton::create({.onPressed = p, .child = text("Cancel")}); },
     {.label = "Cancel"}, isButton},
    {"gradient_pill",
     [](auto p) {
       return GradientPillButton::create({.gradient = {Color(0xFF3DDC84)}, .onPressed = p, .child = text("Buy")});
     },
     {.label = "Buy"}, isButton},
    {"icon_button_tooltip_is_the_hint",
     [](auto p) {
       return IconButton::create({.icon = Icons::close, .onPressed = p, .tooltip = "Close the page",
                                  .semanticLabel = "Close"});
     },
     {.label = "Close"},
     [](const SemanticsConfiguration& c) {
       EXPECT_TRUE(c.isButton);
       EXPECT_EQ(c.hint, "Close the page");
     }},
    {"switch_is_toggled", [](auto p) { return Switch::create({.value = true, .onChanged = asChange(p)}); },
     {.toggled = true},
     [](const SemanticsConfiguration& c) {
       EXPECT_FALSE(c.isButton);
       EXPECT_FALSE(c.isChecked);
     }},
    {"checkbox_is_checked", [](auto p) { return Checkbox::create({.value = false, .onChanged = asChange(p)}); },
     {.checked = false}, [](const SemanticsConfiguration& c) { EXPECT_FALSE(c.isToggled); }},
    {"checkbox_tile_is_checked_and_labelled_by_its_texts",
     [](auto p) {
       return SizedBox::create({.width = 300, .child = CheckboxListTile::create(
                                                  {.title = text("Kill switch"), .subtitle = text("Blocks traffic"),
                                                   .value = true, .onChanged = asChange(p)})});
     },
     {.label = "Kill switch Blocks traffic", .checked = true}, [](const SemanticsConfiguration&) {}},
    {"choice_chip_is_selected",
     [](auto p) { return ChoiceChip::create({.label = text("WireGuard"), .selected = true, .onSelected = asChange(p)}); },
     {.label = "WireGuard", .selected = true}, isButton},
    {"segment_says_which_is_selected",
     [](auto p) {
       std::function<void(int)> changed;
       if (p) changed = [p](int) { p(); };
       return SizedBox::create({.width = 300, .child = SegmentedSelector::create(
                                                  {.segments = {{.label = "All"}, {.label = "Favourites"}},
                                                   .selectedIndex = 0, .onChanged = changed})});
     },
     {.label = "Favourites"},
     [](const SemanticsConfiguration& c) {
       EXPECT_TRUE(c.isButton);
       EXPECT_FALSE(c.isSelected);
     }},
};

class ControlSemanticsTest : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlSemanticsTest, EnabledControlIsTappedThroughItsNode) {
  auto tester = makeTester();
  SemanticsTester semantics(*tester);
  int presses = 0;
  tester->pumpWidget(themed(GetParam().build([&] { ++presses; })));
  SemanticsQuery query = GetParam().query;
  query.enabled = true;
  query.hasTap = true;
  const SemanticsNode node = semantics.find(query);
  GetParam().check(node.config);
  EXPECT_TRUE(node.children.empty()) << semantics.dump();
  semantics.tap(node);
  EXPECT_EQ(presses, 1);
}

TEST_P(ControlSemanticsTest, DisabledControlHasNoTapAction) {
  auto tester = makeTester();
  SemanticsTester semantics(*tester);
  tester->pumpWidget(themed(GetParam().build(nullptr)));
  SemanticsQuery query = GetParam().query;
  query.enabled = false;
  const SemanticsNode node = semantics.find(query);
  GetParam().check(node.config);
  EXPECT_FALSE(node.config.hasTapAction());
  EXPECT_FALSE(node.config.isFocusable);
  EXPECT_THROW(semantics.tap(node), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(Controls, ControlSemanticsTest, ::testing::ValuesIn(kControls),
                         [](const auto& info) { return std::string(info.param.name); });

class MaterialSemanticsTest : public ::testing::Test {
 protected:
  std::unique_ptr<WidgetTester> tester = makeTester();
  SemanticsTester semantics{*tester};
};

TEST_F(MaterialSemanticsTest, DecorativePartsAreLeftOut) {
  tester->pumpWidget(themed(Column::create({.mainAxisSize = MainAxisSize::min, .children = {
      Icon::create({.icon = Icons::settings}),
      SizedBox::create({.width = 200, .child = Divider::create({})}),
      Icon::create({.icon = Icons::info, .semanticLabel = "Information"}),
      FilledButton::create({.onPressed = [] {}, .child = Row::create({.mainAxisSize = MainAxisSize::min, .children = {
          Icon::create({.icon = Icons::powerSettingsNew}), text("Power")}})}),
  }})));
  const SemanticsNode root = semantics.tree();
  ASSERT_EQ(root.children.size(), 2u) << semantics.dump();
  EXPECT_TRUE(semantics.find("Information").config.isImage);
  // The icon's glyph adds nothing to the button's label.
  EXPECT_TRUE(semantics.find("Power").config.isButton);
}

TEST_F(MaterialSemanticsTest, LongPressActionAndAnActionKeptPastTheControl) {
  int presses = 0;
  int longPresses = 0;
  tester->pumpWidget(themed(FilledButton::create({.onPressed = [&] { ++presses; },
                                                  .onLongPress = [&] { ++longPresses; },
                                                  .child = text("Connect")})));
  const SemanticsNode node = semantics.find({.label = "Connect", .button = true});
  ASSERT_TRUE(node.config.hasLongPressAction());
  node.config.onLongPress();
  EXPECT_EQ(longPresses, 1);
  // Once the button is gone, an action read from an older tree does nothing.
  tester->pumpWidget(themed(text("gone")));
  node.config.onTap();
  node.config.onLongPress();
  EXPECT_EQ(presses, 0);
  EXPECT_EQ(longPresses, 1);
}

TEST_F(MaterialSemanticsTest, TooltipIsTheHintOfWhatItCovers) {
  tester->pumpWidget(themed(Tooltip::create({.message = "Not verified yet", .child = text("Unverified")})));
  EXPECT_EQ(semantics.find("Unverified").config.hint, "Not verified yet");
  // The shown bubble adds no second label.
  tester->longPress(find::text("Unverified"));
  tester->pump();
  ASSERT_TRUE(find::text("Not verified yet").exists());
  EXPECT_EQ(semantics.tree().children.size(), 1u) << semantics.dump();
  EXPECT_FALSE(semantics.contains("Not verified yet"));
}

TEST_F(MaterialSemanticsTest, ProgressIsALiveRegionWithItsValue) {
  tester->pumpWidget(themed(Column::create({.mainAxisSize = MainAxisSize::min, .children = {
      SizedBox::create({.width = 200, .child = LinearProgressIndicator::create({.value = 0.404,
                                                                                .semanticsLabel = "Download"})}),
      CircularProgressIndicator::create({.semanticsLabel = "Loading"}),
  }})));
  const SemanticsNode bar = semantics.find({.label = "Download", .liveRegion = true});
  EXPECT_EQ(bar.config.value, "40%");
  EXPECT_EQ(semantics.find({.label = "Loading", .liveRegion = true}).config.value, "");
  EXPECT_EQ(progressSemanticsValue(1.7), "100%");
  EXPECT_EQ(progressSemanticsValue(std::nullopt), "");
}

TEST_F(MaterialSemanticsTest, TextFieldIsOneNodeThatHidesASecret) {
  auto email = std::make_shared<TextEditingController>();
  auto password = std::make_shared<TextEditingController>("hunter2");
  tester->pumpWidget(themed(SizedBox::create({.width = 320, .child = Column::create(
      {.mainAxisSize = MainAxisSize::min, .children = {
          TextField::create({.key = material_testing::key("email"), .controller = email,
                             .decoration = {.labelText = "Email", .hintText = "you@example.org"}}),
          TextField::create({.controller = password, .decoration = {.labelText = "Password",
                                                                    .errorText = "Wrong password"},
                             .obscureText = true}),
      }})})));
  const SemanticsNode field = semantics.find({.label = "Email", .textField = true});
  EXPECT_EQ(field.config.hint, "you@example.org");
  EXPECT_FALSE(field.config.isFocused);
  EXPECT_TRUE(field.children.empty()) << semantics.dump();

  tester->enterText(find::byKey(material_testing::key("email")), "alice@example.org");
  EXPECT_EQ(semantics.find({.label = "Email"}).config.value, "alice@example.org");
  EXPECT_TRUE(semantics.find({.label = "Email"}).config.isFocused);
  EXPECT_TRUE(find::text("alice@example.org").exists());

  const SemanticsNode secret = semantics.find({.label = "Password", .textField = true, .obscured = true});
  EXPECT_EQ(secret.config.value, "");
  EXPECT_EQ(semantics.dump().find("hunter2"), std::string::npos);
  EXPECT_EQ(semantics.dump().find("\u2022"), std::string::npos);
  EXPECT_TRUE(semantics.contains({.label = "Wrong password", .liveRegion = true}));
  // Its tap action focuses the field.
  semantics.tap(secret);
  EXPECT_TRUE(semantics.find({.label = "Password"}).config.isFocused);
}

TEST_F(MaterialSemanticsTest, EnterTextNeedsAFieldAndComposeAConnectedOne) {
  tester->pumpWidget(themed(text("plain")));
  EXPECT_THROW(tester->enterText(find::text("plain"), "x"), std::runtime_error);
  EXPECT_THROW(tester->compose({.commitText = "x"}), std::runtime_error);

  auto name = std::make_shared<TextEditingController>("Wi");
  tester->pumpWidget(themed(SizedBox::create(
      {.width = 300, .child = TextField::create({.controller = name, .decoration = {.labelText = "Name"}})})));
  tester->enterText(find::byType<TextField>(), "Ni");
  tester->compose({.preeditText = "hao"});
  EXPECT_EQ(semantics.find({.label = "Name"}).config.value, "Nihao");
  tester->compose({.commitText = "好"});
  EXPECT_EQ(name->text(), "Ni好");
}

TEST_F(MaterialSemanticsTest, DialogScopesARouteNamedByItsTitle) {
  int confirmed = 0;
  tester->pumpWidget(themed(AlertDialog::create({
      .title = text("Disconnect?"),
      .content = text("Your traffic will leave the tunnel."),
      .actions = {TextButton::create({.onPressed = nullptr, .child = text("Cancel")}),
                  FilledButton::create({.onPressed = [&] { ++confirmed; }, .child = text("Disconnect")})},
  })));
  const SemanticsNode scope = semantics.find({.scopesRoute = true});
  ASSERT_EQ(scope.children.size(), 4u) << semantics.dump();
  EXPECT_EQ(scope.children[0].config.label, "Disconnect?");
  EXPECT_TRUE(scope.children[0].config.namesRoute);
  EXPECT_TRUE(scope.children[0].config.isHeader);
  EXPECT_EQ(scope.children[1].config.label, "Your traffic will leave the tunnel.");
  EXPECT_FALSE(scope.children[2].config.hasTapAction());
  semantics.tap({.label = "Disconnect", .button = true});
  EXPECT_EQ(confirmed, 1);
}

}  // namespace
}  // namespace korvel::toolkit::ui
