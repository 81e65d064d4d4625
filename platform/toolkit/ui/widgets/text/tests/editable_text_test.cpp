// EditableText through the widget tester: typing through formatters, editing keys, the
// clipboard, an input method composing and committing, obscured text, submit, the input
// configuration and "a press outside drops the focus".

#include "platform/toolkit/ui/widgets/text/editable_text.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/rendering/semantics/semantics_configuration.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/editable_text_render.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"
#include "platform/toolkit/ui/widgets/text/tests/editable_text_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using editing_testing::enterText;
using editing_testing::typeKeys;

class EditableTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _previous = FontRegistry::current();
    FontRegistry::setCurrent(text_testing::testFontRegistry());
  }
  void TearDown() override { FontRegistry::setCurrent(_previous); }

  // The field at the top-left, 300 wide, with a free area below it to tap.
  void show(EditableTextProps props) {
    if (!props.controller) props.controller = controller;
    tester.pumpWidget(Align::create({
        .alignment = Alignment::topLeft,
        .child = Column::create({.mainAxisSize = MainAxisSize::min,
                                 .crossAxisAlignment = CrossAxisAlignment::start,
                                 .children = {SizedBox::create({.width = 300, .child = EditableText::create(std::move(props))}),
                                              SizedBox::create({.width = 300, .height = 200})}}),
    }));
  }
  void focusField() {
    tester.tap(field);
    tester.pump();
  }
  EditableTextState& state() { return tester.state<EditableTextState>(field); }
  void key(LogicalKey k, int modifiers = 0) {
    tester.sendKeyEvent(k, modifiers);
    tester.pump();
  }

  WidgetTester tester;
  Finder field = find::byType<EditableText>();
  std::shared_ptr<TextEditingController> controller = std::make_shared<TextEditingController>();

 private:
  std::shared_ptr<const FontRegistry> _previous;
};

TEST_F(EditableTextTest, TypedTextPassesTheFormatters) {
  struct Case {
    const char* name;
    std::vector<TextInputFormatterPtr> formatters;
    std::string typed;
    std::string expected;
  };
  const Case cases[] = {
      {"digits", {FilteringTextInputFormatter::digitsOnly()}, "1a2-3", "123"},
      {"decimal", {std::make_shared<DecimalTextInputFormatter>(2)}, "3.14159", "3.14"},
      {"decimal, one separator", {std::make_shared<DecimalTextInputFormatter>(2)}, "1..5", "1.5"},
      {"max length", {std::make_shared<LengthLimitingTextInputFormatter>(4)}, "abcdef", "abcd"},
  };
  for (const auto& c : cases) {
    controller->clear();
    std::vector<std::string> changes;
    show({.inputFormatters = c.formatters, .onChanged = [&](const std::string& t) { changes.push_back(t); }});
    focusField();
    typeKeys(tester, c.typed);
    EXPECT_EQ(controller->text(), c.expected) << c.name;
    EXPECT_EQ(controller->selection(), TextSelection::collapsed(int(c.expected.size()))) << c.name;
    ASSERT_FALSE(changes.empty()) << c.name;
    EXPECT_EQ(changes.back(), c.expected) << c.name;
    // Rejected keystrokes report no change.
    EXPECT_EQ(changes.size(), c.expected.size()) << c.name;
  }
}

TEST_F(EditableTextTest, EditingKeysMoveDeleteAndSelectWholeCharacters) {
  show({});
  focusField();
  controller->setText("ab\U0001F600cd");  // the emoji is two UTF-16 units
  tester.pump();
  key(LogicalKey::arrowLeft);
  key(LogicalKey::arrowLeft);
  key(LogicalKey::backspace);  // the whole emoji
  EXPECT_EQ(controller->text(), "abcd");
  key(LogicalKey::home);
  key(LogicalKey::del);
  EXPECT_EQ(controller->text(), "bcd");
  key(LogicalKey::end, kShiftModifier);
  EXPECT_EQ(controller->selection(), (TextSelection{0, 3}));
  typeKeys(tester, "x");  // replaces the selection
  EXPECT_EQ(controller->text(), "x");
}

TEST_F(EditableTextTest, CopyCutAndPasteGoThroughTheClipboardService) {
  auto clipboard = std::make_shared<InMemoryClipboard>();
  tester.binding().setService<Clipboard>(clipboard);
  show({});
  focusField();
  typeKeys(tester, "hello");
  key(LogicalKey::arrowLeft, kShiftModifier);
  key(LogicalKey::arrowLeft, kShiftModifier);
  key(LogicalKey::character(U'c'), kControlModifier);
  EXPECT_EQ(clipboard->text(), "lo");
  key(LogicalKey::home);
  key(LogicalKey::character(U'v'), kControlModifier);
  EXPECT_EQ(controller->text(), "lohello");
  key(LogicalKey::character(U'a'), kControlModifier);
  key(LogicalKey::character(U'x'), kControlModifier);
  EXPECT_EQ(controller->text(), "");
  EXPECT_EQ(clipboard->text(), "lohello");
}

TEST_F(EditableTextTest, CompositionShowsUnderlinedAndCommitReplacesIt) {
  show({.inputFormatters = {std::make_shared<LengthLimitingTextInputFormatter>(3)}});
  focusField();
  typeKeys(tester, "a");
  int updates = tester.textInput().updateCount();
  ASSERT_TRUE(tester.textInput().compose({.preeditText = "nihao"}));
  tester.pump();
  // The input method heard of the change and gets a caret inside the field for its window.
  EXPECT_GT(tester.textInput().updateCount(), updates);
  Rect caret = tester.textInput().client()->caretRect();
  Rect fieldRect = tester.getRect(field);
  EXPECT_GT(caret.left, fieldRect.left);
  EXPECT_LE(caret.right, fieldRect.right);
  EXPECT_GE(caret.top, fieldRect.top);
  // Composing text is not cut by the length limit while the input method works on it.
  EXPECT_EQ(controller->value().text, "anihao");
  EXPECT_EQ(controller->value().composing, (TextRange{1, 6}));
  EXPECT_EQ(tester.textInput().client()->snapshot().composing, (TextRange{1, 6}));
  auto box = state().renderEditable();
  ASSERT_TRUE(box);
  const TextSpan& shown = box->display().text;
  ASSERT_EQ(shown.children.size(), 3u);
  EXPECT_EQ(shown.children[1].text, "nihao");
  ASSERT_TRUE(shown.children[1].style && shown.children[1].style->decoration);
  EXPECT_EQ(*shown.children[1].style->decoration, TextDecoration::underline);

  ASSERT_TRUE(tester.textInput().compose({.commitText = "你好"}));
  tester.pump();
  EXPECT_EQ(controller->value().text, "a你好");
  EXPECT_EQ(controller->value().composing, std::nullopt);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(3));
  EXPECT_EQ(box->paintedText(), "a你好");
}

TEST_F(EditableTextTest, ObscuredTextPaintsAndReportsOnlyBullets) {
  auto clipboard = std::make_shared<InMemoryClipboard>();
  tester.binding().setService<Clipboard>(clipboard);
  controller->setText("hunter2");
  show({.obscureText = true});
  focusField();
  auto box = state().renderEditable();
  ASSERT_TRUE(box);
  EXPECT_EQ(box->paintedText(), "•••••••");
  SemanticsConfiguration semantics;
  box->describeSemanticsConfiguration(semantics);
  EXPECT_TRUE(semantics.isObscured);
  EXPECT_EQ(semantics.value, "•••••••");
  for (char c : std::string("hunter2")) EXPECT_EQ(semantics.value.find(c), std::string::npos);
  // The secret cannot be copied out, and the input method is told not to learn it.
  key(LogicalKey::character(U'a'), kControlModifier);
  key(LogicalKey::character(U'c'), kControlModifier);
  EXPECT_EQ(clipboard->text(), std::nullopt);
  auto config = tester.textInput().client()->configuration();
  EXPECT_TRUE(config.obscureText);
  EXPECT_FALSE(config.enableSuggestions);
}

TEST_F(EditableTextTest, EnterAndTheInputActionSubmit) {
  std::vector<std::string> submitted;
  show({.keyboardType = TextInputType::number,
        .textInputAction = TextInputAction::go,
        .onSubmitted = [&](const std::string& t) { submitted.push_back(t); }});
  ASSERT_TRUE(enterText(tester, field, "42"));
  EXPECT_EQ(tester.textInput().client()->configuration().inputType, TextInputType::number);
  key(LogicalKey::enter);
  tester.textInput().performAction(TextInputAction::go);
  EXPECT_THAT(submitted, ::testing::ElementsAre("42", "42"));
}

TEST_F(EditableTextTest, APressOutsideDropsTheFocusAndTheInputConnection) {
  show({});
  focusField();
  EXPECT_TRUE(state().focusNode().hasFocus());
  EXPECT_TRUE(tester.textInput().client());
  ASSERT_TRUE(tester.textInput().compose({.preeditText = "ka"}));
  tester.pump();
  Rect r = tester.getRect(field);
  tester.tapAt({r.left + 10, r.bottom + 100});
  tester.pump();
  EXPECT_FALSE(state().focusNode().hasFocus());
  EXPECT_FALSE(tester.textInput().client());
  // The composing text stays as typed.
  EXPECT_EQ(controller->value().text, "ka");
  EXPECT_EQ(controller->value().composing, std::nullopt);
  // Keys no longer reach the field.
  typeKeys(tester, "z");
  EXPECT_EQ(controller->text(), "ka");
}

}  // namespace
}  // namespace korvel::toolkit::ui
