// EditableText through the widget tester: typing through formatters, editing keys, the
// clipboard, an input method composing and committing, obscured text (one bullet per
// character, the caret mapped between bullets and text), submit, the input configuration,
// "a press outside drops the focus", the ambient direction and arrow keys that move on
// screen through mixed-direction text.

#include "platform/toolkit/ui/widgets/text/editable_text.h"

#include <gmock/gmock.h>

#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/rendering/semantics/semantics_configuration.h"
#include "platform/toolkit/ui/widgets/ambient/directionality.h"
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
  // On a page of the given direction.
  void show(EditableTextProps props, TextDirection page = TextDirection::ltr) {
    if (!props.controller) props.controller = controller;
    tester.pumpWidget(Directionality::create({
        .textDirection = page,
        .child = Align::create({
            .alignment = Alignment::topLeft,
            .child = Column::create(
                {.mainAxisSize = MainAxisSize::min,
                 .crossAxisAlignment = CrossAxisAlignment::start,
                 .children = {SizedBox::create({.width = 300, .child = EditableText::create(std::move(props))}),
                              SizedBox::create({.width = 300, .height = 200})}}),
        }),
    }));
  }
  void select(TextSelection selection) {
    TextEditingValue v = controller->value();
    v.selection = selection;
    controller->setValue(v);
    tester.pump();
  }
  std::shared_ptr<RenderEditable> box() { return state().renderEditable(); }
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

// V0 P1 N2 space3 ك4 ل5 م6 ة7 space8 2(9) 0(10) 2(11) 4(12): Latin, Arabic and digits.
const std::string kMixed = "VPN \u0643\u0644\u0645\u0629 2024";

TEST_F(EditableTextTest, ArrowKeysMoveOnScreenThroughMixedTextOnARightToLeftPage) {
  controller->setText(kMixed);
  show({}, TextDirection::rtl);
  focusField();
  struct Step {
    int from;
    LogicalKey key;
    int to;
  };
  const Step steps[] = {
      {5, LogicalKey::arrowLeft, 6},    // the Arabic word reads right to left
      {5, LogicalKey::arrowRight, 4},
      {10, LogicalKey::arrowLeft, 9},   // the number reads left to right inside it
      {10, LogicalKey::arrowRight, 11},
      {1, LogicalKey::arrowLeft, 0},    // and so does the Latin word
  };
  for (const Step& s : steps) {
    select(TextSelection::collapsed(s.from));
    key(s.key);
    EXPECT_EQ(controller->selection(), TextSelection::collapsed(s.to)) << s.from;
  }
  // The runs stand in right-to-left order: the Latin word at the right, the number at the left.
  ASSERT_TRUE(box());
  EXPECT_GT(box()->caretRectAt(1).left, box()->caretRectAt(6).left);
  EXPECT_GT(box()->caretRectAt(6).left, box()->caretRectAt(10).left);

  // Shift extends on screen; without it a selection collapses to its edge on that side.
  select(TextSelection::collapsed(5));
  key(LogicalKey::arrowLeft, kShiftModifier);
  EXPECT_EQ(controller->selection(), (TextSelection{5, 6}));
  key(LogicalKey::arrowLeft);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(6));
  select({5, 6});
  key(LogicalKey::arrowRight);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(5));
}

TEST_F(EditableTextTest, TextFollowsTheAmbientDirectionUnlessOneIsGiven) {
  const std::string arabic = "\u0643\u0644\u0645\u0629";
  struct Case {
    const char* name;
    TextDirection page;
    std::optional<TextDirection> own;
    bool atTheRight;
  };
  const Case cases[] = {
      {"right-to-left page", TextDirection::rtl, std::nullopt, true},
      {"left-to-right page", TextDirection::ltr, std::nullopt, false},
      {"given left to right on a right-to-left page", TextDirection::rtl, TextDirection::ltr, false},
      {"given right to left on a left-to-right page", TextDirection::ltr, TextDirection::rtl, true},
  };
  for (const Case& c : cases) {
    controller->clear();
    show({.textDirection = c.own}, c.page);
    focusField();
    ASSERT_TRUE(box()) << c.name;
    const double width = box()->size().width;
    // An empty field's caret stands at the text's start.
    EXPECT_EQ(box()->caretRect().right > width - 4, c.atTheRight) << c.name;
    controller->setText(arabic);
    tester.pump();
    // The whole word lies on the start side: its end's caret too.
    EXPECT_EQ(box()->caretRectAt(0).left > width / 2, c.atTheRight) << c.name;
    EXPECT_EQ(box()->caretRectAt(4).left > width / 2, c.atTheRight) << c.name;
    SemanticsConfiguration semantics;
    box()->describeSemanticsConfiguration(semantics);
    EXPECT_EQ(semantics.textDirection, c.own.value_or(c.page)) << c.name;
  }
}

TEST_F(EditableTextTest, ASecretShowsOneBulletPerCharacterAndTheCaretMapsBack) {
  // A face (2 units), e with a combining accent (2), a thumb with a skin tone (4), a, b.
  controller->setText("\U0001F600e\u0301\U0001F44D\U0001F3FDab");
  show({.obscureText = true});
  focusField();
  ASSERT_TRUE(box());
  EXPECT_EQ(box()->paintedText(), "•••••");
  SemanticsConfiguration semantics;
  box()->describeSemanticsConfiguration(semantics);
  EXPECT_EQ(semantics.value, "•••••");

  select(TextSelection::collapsed(10));
  EXPECT_EQ(box()->display().selection, TextSelection::collapsed(5));
  key(LogicalKey::arrowLeft);
  key(LogicalKey::arrowLeft);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(8));  // after the thumb
  EXPECT_EQ(box()->display().selection, TextSelection::collapsed(3));
  key(LogicalKey::backspace);  // the thumb and its tone go together
  EXPECT_EQ(controller->text(), "\U0001F600e\u0301ab");
  EXPECT_EQ(box()->paintedText(), "••••");
  key(LogicalKey::arrowLeft, kShiftModifier);
  EXPECT_EQ(controller->selection(), (TextSelection{4, 2}));
  EXPECT_EQ(box()->display().selection, (TextSelection{2, 1}));

  // A tap between the first two bullets puts the caret after the face.
  const Rect caret = box()->caretRectAt(1);
  tester.tapAt(box()->localToGlobal(caret.center()));
  tester.pump();
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(2));
}


// ---- several lines ----

std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}

TEST_F(EditableTextTest, EnterBreaksTheLineOnlyInAFieldOfSeveralLines) {
  struct Case {
    const char* name;
    int maxLines;
    std::string text;
    int submits;
  };
  const Case cases[] = {{"one line", 1, "ab", 1}, {"several lines", 3, "a\nb", 0}};
  for (const auto& c : cases) {
    controller->clear();
    int submits = 0;
    show({.maxLines = c.maxLines, .onSubmitted = [&](const std::string&) { ++submits; }});
    focusField();
    typeKeys(tester, "a");
    key(LogicalKey::enter);
    typeKeys(tester, "b");
    EXPECT_EQ(controller->text(), c.text) << c.name;
    EXPECT_EQ(submits, c.submits) << c.name;
    const auto config = tester.textInput().client()->configuration();
    EXPECT_EQ(config.inputType, c.maxLines > 1 ? TextInputType::multiline : TextInputType::text) << c.name;
    EXPECT_EQ(config.inputAction, c.maxLines > 1 ? TextInputAction::newline : TextInputAction::done) << c.name;
  }
  // Up and Down are not a single line's: the caret stays.
  controller->setText("ab");
  show({});
  select(TextSelection::collapsed(1));
  key(LogicalKey::arrowUp);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(1));
}

TEST_F(EditableTextTest, UpAndDownMoveBetweenLinesAtTheCaretsPlace) {
  auto clipboard = std::make_shared<InMemoryClipboard>();
  tester.binding().setService<Clipboard>(clipboard);
  show({.maxLines = 4});
  focusField();
  typeKeys(tester, "abcd");
  key(LogicalKey::enter);
  // The caret is on the new, empty line, and Up goes back to the first one.
  const double lineHeight = box()->caretRectAt(0).height();
  EXPECT_NEAR(box()->caretRect().top, lineHeight, 1.0);
  EXPECT_NEAR(box()->size().height, 2 * lineHeight, 1.0);
  key(LogicalKey::arrowUp);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(0));
  key(LogicalKey::arrowDown);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(5));
  key(LogicalKey::arrowLeft);  // over the line break, to the first line's end
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(4));
  EXPECT_NEAR(box()->caretRect().top, 0, 1.0);
  key(LogicalKey::arrowRight);
  typeKeys(tester, "ab");
  ASSERT_EQ(controller->text(), "abcd\nab");
  key(LogicalKey::arrowUp);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(2)) << "under the caret, on the first line";
  key(LogicalKey::arrowUp);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(0)) << "above the first line: the start";
  key(LogicalKey::arrowDown);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(5));
  key(LogicalKey::arrowDown);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(7)) << "below the last line: the end";
  key(LogicalKey::arrowUp, kShiftModifier);
  EXPECT_EQ(controller->selection(), (TextSelection{7, 2}));

  // Pasted text keeps its line breaks, and the caret is on the pasted last line.
  clipboard->setText("x\ny");
  key(LogicalKey::end);
  key(LogicalKey::character(U'v'), kControlModifier);
  EXPECT_EQ(controller->text(), "abcd\nabx\ny");
  EXPECT_NEAR(box()->caretRect().top, 2 * lineHeight, 1.0);
  EXPECT_NEAR(box()->size().height, 3 * lineHeight, 1.0);
}

TEST_F(EditableTextTest, SeveralLinesGrowFromMinLinesToMaxLinesThenScrollToTheCaret) {
  show({.minLines = 5, .maxLines = 12});
  focusField();
  ASSERT_TRUE(box());
  const double five = box()->size().height;
  const double line = five / 5;
  ASSERT_GT(line, 0);
  controller->setText(numberedLines(8));
  tester.pump();
  EXPECT_NEAR(box()->size().height, 8 * line, 1.0);
  // A line longer than the field wraps and counts as the lines it takes.
  controller->setText(std::string(200, 'w').insert(100, " "));
  tester.pump();
  EXPECT_GT(box()->size().height, five);

  controller->setText(numberedLines(30));  // the caret at the end, on line 30
  tester.pump();
  const double twelve = box()->size().height;
  EXPECT_NEAR(twelve, 12 * line, 1.0);
  Rect caret = box()->caretRect();
  EXPECT_GE(caret.top, 0);
  EXPECT_LE(caret.bottom, twelve + 0.01) << "the text scrolled up so the last line shows";
  EXPECT_GT(caret.top, 10 * line);

  // A tap on the visible line above the caret's puts the caret there, scrolled as it is.
  const int lineStart = int(numberedLines(29).size() - std::string("line 29").size());  // line 29's start
  const Rect target = box()->caretRectAt(lineStart + 2);
  tester.tapAt(box()->localToGlobal(target.center()));
  tester.pump();
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(lineStart + 2));

  // Back to the top: the text scrolls down again.
  for (int i = 0; i < 30; ++i) key(LogicalKey::arrowUp);
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(0));
  EXPECT_NEAR(box()->caretRect().top, 0, 0.01);
}

TEST_F(EditableTextTest, ATapPutsTheCaretOnTheTappedLineAndColumn) {
  controller->setText("abcd\nefgh\nijkl");
  show({.maxLines = 5});
  ASSERT_TRUE(box());
  const Rect second = box()->caretRectAt(7);  // between f and g
  tester.tapAt(box()->localToGlobal(second.center()));
  tester.pump();
  EXPECT_EQ(controller->selection(), TextSelection::collapsed(7));
  EXPECT_GT(second.top, box()->caretRectAt(2).top);
}

}  // namespace
}  // namespace korvel::toolkit::ui
