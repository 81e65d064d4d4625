// TextField and SearchField: decoration (hint, label, error, counter) following the text,
// the length limit with its counter, the whole decorated box as the focus area, and the
// search field's clear button.

#include "platform/toolkit/ui/material/text_input/text_field.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/material/text_input/search_field.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/editable_text_render.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/tests/editable_text_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using editing_testing::typeKeys;

class TextFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _previous = FontRegistry::current();
    FontRegistry::setCurrent(text_testing::testFontRegistry());
  }
  void TearDown() override { FontRegistry::setCurrent(_previous); }

  void show(WidgetPtr field) {
    tester.pumpWidget(Align::create({.alignment = Alignment::topCenter,
                                     .child = SizedBox::create({.width = 320, .child = std::move(field)})}));
  }
  std::size_t count(const Finder& f) { return tester.elements(f).size(); }
  FocusNode& focusOfField() { return tester.state<EditableTextState>(find::byType<EditableText>()).focusNode(); }

  WidgetTester tester;
  std::shared_ptr<TextEditingController> controller = std::make_shared<TextEditingController>();

 private:
  std::shared_ptr<const FontRegistry> _previous;
};

TEST_F(TextFieldTest, DecorationFollowsTheTextAndTheLengthLimit) {
  show(TextField::create({.controller = controller,
                          .decoration = {.labelText = "Code", .hintText = "6 digits", .errorText = "Required"},
                          .inputFormatters = {FilteringTextInputFormatter::digitsOnly()},
                          .maxLength = 4}));
  EXPECT_EQ(count(find::text("Code")), 1u);
  EXPECT_EQ(count(find::text("6 digits")), 1u);
  EXPECT_EQ(count(find::text("Required")), 1u);
  EXPECT_EQ(count(find::text("0 / 4")), 1u);
  tester.tap(find::byType<EditableText>());
  tester.pump();
  typeKeys(tester, "12x345");
  EXPECT_EQ(controller->text(), "1234");
  EXPECT_EQ(count(find::text("6 digits")), 0u);
  EXPECT_EQ(count(find::text("4 / 4")), 1u);
}

TEST_F(TextFieldTest, TheDecoratedBoxTakesTheFocusAndAPressOutsideDropsIt) {
  show(TextField::create({.controller = controller, .decoration = {.prefixIcon = Icons::search}}));
  // The prefix icon is inside the field but outside its text line.
  tester.tap(find::byType<Icon>());
  tester.pump();
  EXPECT_TRUE(focusOfField().hasFocus());
  EXPECT_TRUE(tester.textInput().client());
  tester.tapAt({200, 600});
  tester.pump();
  EXPECT_FALSE(focusOfField().hasFocus());
  EXPECT_FALSE(tester.textInput().client());
}

TEST_F(TextFieldTest, ObscuredFieldShowsBullets) {
  controller->setText("s3cret");
  show(TextField::create({.controller = controller, .obscureText = true}));
  auto box = tester.state<EditableTextState>(find::byType<EditableText>()).renderEditable();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->paintedText(), "••••••");
}

// Readers know the field by its label, wherever the page draws it; the hint stays the hint
// and names the field only when nothing else does.
TEST_F(TextFieldTest, TheFieldIsNamedByItsLabelAndTheHintStaysTheHint) {
  struct Case {
    const char* name;
    InputDecoration decoration;
    std::string label;
    std::string hint;
  };
  const Case cases[] = {
      {"label drawn outside", {.hintText = "you@example.org", .semanticsLabel = "Email"}, "Email", "you@example.org"},
      {"own label", {.labelText = "Code", .hintText = "6 digits"}, "Code", "6 digits"},
      {"outside label wins", {.labelText = "Code", .hintText = "6 digits", .semanticsLabel = "PIN"}, "PIN", "6 digits"},
      {"hint alone", {.hintText = "Search"}, "Search", ""},
  };
  for (const Case& c : cases) {
    show(TextField::create({.controller = controller, .decoration = c.decoration}));
    SemanticsTester semantics(tester);
    const SemanticsNode node = semantics.find({.label = c.label, .textField = true});
    EXPECT_EQ(node.config.hint, c.hint) << c.name;
  }
}

// The decorated box takes the constraints, with the line centred in it, and nothing of the
// field lies outside that box.
TEST_F(TextFieldTest, ConstraintsSizeTheVisibleBox) {
  show(TextField::create({.controller = controller,
                          .decoration = {.hintText = "Email", .constraints = BoxConstraints::tight({320, 55})}}));
  const Rect visible = tester.getRect(find::descendant(find::byType<TextField>(), find::byType<DecoratedBox>()));
  EXPECT_EQ(visible.size(), (Size{320, 55}));
  EXPECT_EQ(tester.getRect(find::byType<TextField>()), visible);
  const Rect line = tester.getRect(find::byType<EditableText>());
  EXPECT_NEAR(line.center().dy, visible.center().dy, 1.0);
}

TEST_F(TextFieldTest, SearchFieldClearsAndReports) {
  std::vector<std::string> changes;
  std::vector<std::string> searched;
  show(SearchField::create({.controller = controller,
                            .hintText = "Search locations",
                            .onChanged = [&](const std::string& q) { changes.push_back(q); },
                            .onSubmitted = [&](const std::string& q) { searched.push_back(q); }}));
  EXPECT_EQ(count(find::text("Search locations")), 1u);
  tester.tap(find::byType<EditableText>());
  tester.pump();
  EXPECT_EQ(tester.textInput().client()->configuration().inputAction, TextInputAction::search);
  typeKeys(tester, "de");
  tester.sendKeyEvent(LogicalKey::enter);
  EXPECT_THAT(searched, ::testing::ElementsAre("de"));
  ASSERT_EQ(count(find::byType<Icon>()), 2u);  // search and clear
  tester.tap(find::byType<Icon>().last());
  tester.pump();
  EXPECT_EQ(controller->text(), "");
  EXPECT_THAT(changes, ::testing::ElementsAre("d", "de", ""));
  EXPECT_EQ(count(find::byType<Icon>()), 1u);
}

// A field of several lines: the decorated box is five lines tall while the text is short, grows
// with it up to twelve and then keeps that height; a hint of one line stays at the top.
TEST_F(TextFieldTest, SeveralLinesGrowTheDecoratedBoxUpToMaxLines) {
  show(TextField::create({.controller = controller,
                          .decoration = {.labelText = "Rules", .hintText = "one per line"},
                          .minLines = 5,
                          .maxLines = 12}));
  const Finder visible = find::descendant(find::byType<TextField>(), find::byType<DecoratedBox>());
  auto height = [&] { return tester.getRect(visible).height(); };
  auto box = [&] { return tester.state<EditableTextState>(find::byType<EditableText>()).renderEditable(); };
  const double line = box()->caretRectAt(0).height();
  const double five = height();
  EXPECT_NEAR(box()->size().height, 5 * line, 1.0);
  EXPECT_LT(tester.getRect(find::text("one per line")).top, tester.getRect(visible).top + 2 * line);

  tester.tap(find::byType<EditableText>());
  tester.pump();
  typeKeys(tester, "a");
  tester.sendKeyEvent(LogicalKey::enter);
  typeKeys(tester, "b");
  EXPECT_EQ(controller->text(), "a\nb");
  EXPECT_NEAR(height(), five, 0.01);

  std::string text = "1";
  for (int i = 2; i <= 12; ++i) text += "\n" + std::to_string(i);
  controller->setText(text);
  tester.pump();
  const double twelve = height();
  EXPECT_NEAR(twelve - five, 7 * line, 1.0);
  controller->setText(text + "\n13\n14\n15");
  tester.pump();
  EXPECT_NEAR(height(), twelve, 0.01);
  EXPECT_LE(box()->caretRect().bottom, box()->size().height + 0.01) << "scrolled to the caret";
}

}  // namespace
}  // namespace korvel::toolkit::ui
