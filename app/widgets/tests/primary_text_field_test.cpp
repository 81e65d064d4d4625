// The shared text field as pages use it: readers know it by its label, its visible box is
// 320 by 55 and the TV ring lies on that box, it follows a right-to-left page, and a secret
// shows one bullet per character.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/utils/navigation/tv_device.h"
#include "app/widgets/primary_text_field.h"
#include "app/widgets/tests/widget_test_support.h"
#include "app/widgets/tv/tv_focus_ring.h"
#include "platform/toolkit/ui/material/text_input/text_field.h"
#include "platform/toolkit/ui/painting/tests/text_test_fonts.h"
#include "platform/toolkit/ui/testing/finder.h"
#include "platform/toolkit/ui/testing/semantics_tester.h"
#include "platform/toolkit/ui/widgets/effects/decorated_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/text/editable_text.h"
#include "platform/toolkit/ui/widgets/text/editable_text_render.h"
#include "platform/toolkit/ui/widgets/text/text_editing_controller.h"

namespace korvel::app {
namespace {

using namespace toolkit::ui;

class PrimaryTextFieldTest : public ::testing::Test {
 protected:
  PrimaryTextFieldTest() {
    text_testing::ensureGuiApplication();
    TvDeviceTesting::reset();
  }
  ~PrimaryTextFieldTest() override { TvDeviceTesting::reset(); }

  void show(PrimaryTextFieldProps props, const std::string& language = "en") {
    props.controller = controller;
    tester.pumpWidget(Localizations::create({.localizations = widget_testing::texts({}, language),
                                             .child = Center::create({.child = PrimaryTextField::create(props)})}));
    tester.pumpAndSettle();
  }
  // The outlined, filled box the user sees (the ring draws a decoration of its own).
  Finder visibleBoxFinder() { return find::descendant(find::byType<TextField>(), find::byType<DecoratedBox>()); }
  Rect visibleBox() { return tester.getRect(visibleBoxFinder()); }
  std::shared_ptr<RenderEditable> line() {
    return tester.state<EditableTextState>(find::byType<EditableText>()).renderEditable();
  }

  WidgetTester tester{{.size = {400, 300}, .fonts = text_testing::testFontRegistry()}};
  toolkit::async::Executor::Scope scope{tester.executor()};
  std::shared_ptr<TextEditingController> controller = std::make_shared<TextEditingController>();
};

TEST_F(PrimaryTextFieldTest, ReadersKnowTheFieldByItsLabelAndHearTheHintAsTheHint) {
  show({.label = "Email", .hint = "you@example.org"});
  SemanticsTester semantics(tester);
  const SemanticsNode field = semantics.find({.label = "Email", .textField = true});
  EXPECT_EQ(field.config.hint, "you@example.org");
  // The label drawn above the field is not a second node of the same name.
  EXPECT_EQ(semantics.findAll({.label = "Email"}).size(), 1u);
  EXPECT_FALSE(semantics.contains({.label = "you@example.org"}));
}

TEST_F(PrimaryTextFieldTest, TheVisibleBoxIs320By55) {
  show({.label = "Email", .hint = "you@example.org"});
  EXPECT_EQ(visibleBox().size(), (Size{PrimaryTextField::kWidth, PrimaryTextField::kHeight}));
  // The text line sits in the middle of the box.
  EXPECT_NEAR(tester.getRect(find::byType<EditableText>()).center().dy, visibleBox().center().dy, 1.0);
}

TEST_F(PrimaryTextFieldTest, InTvModeTheRingLiesOnTheVisibleBox) {
  ASSERT_TRUE(TvDevice::adoptLaunchArguments({"--television"}));
  show({.label = "Email", .hint = "you@example.org"});
  tester.tap(find::byType<EditableText>());
  tester.pumpAndSettle();
  const Finder ring = find::byType<TvFocusRing>();
  EXPECT_EQ(tester.getRect(ring), visibleBox());
  // Its corners are the box's own.
  const auto& box = tester.widget<DecoratedBox>(visibleBoxFinder());
  ASSERT_TRUE(box.props.decoration.borderRadius);
  EXPECT_EQ(box.props.decoration.borderRadius->resolve(TextDirection::ltr),
            BorderRadius::circular(tester.widget<TvFocusRing>(ring).props.borderRadius));
}

TEST_F(PrimaryTextFieldTest, OnAnArabicPageTheLabelAndTheTextStandAtTheRight) {
  show({.label = "\u0627\u0644\u0628\u0631\u064a\u062f", .hint = "you@example.org"}, "ar");
  const Rect box = visibleBox();
  const Rect label = tester.getRect(find::text("\u0627\u0644\u0628\u0631\u064a\u062f"));
  EXPECT_EQ(label.right, box.right);
  EXPECT_GT(label.left, box.center().dx);
  tester.tap(find::byType<EditableText>());
  tester.pump();
  ASSERT_TRUE(line());
  EXPECT_GT(line()->caretRect().right, line()->size().width - 4) << "an empty field's caret at the right";
  controller->setText("\u0643\u0644\u0645\u0629");
  tester.pump();
  EXPECT_GT(line()->caretRectAt(4).left, line()->size().width / 2) << "the word at the right";
}

TEST_F(PrimaryTextFieldTest, ASecretShowsOneBulletPerCharacter) {
  controller->setText("\U0001F600\u00e9\U0001F44D\U0001F3FDab");
  show({.label = "Password", .obscure = true});
  ASSERT_TRUE(line());
  EXPECT_EQ(line()->paintedText(), "•••••");
}

// The input method hears the field's switches; a secret turns both off whatever was asked.
TEST_F(PrimaryTextFieldTest, TheInputMethodHearsTheAutocorrectAndSuggestionSwitches) {
  struct Case {
    bool obscure, autocorrect, suggestions, heardAutocorrect, heardSuggestions;
  };
  for (const Case& c : {Case{false, true, true, true, true}, Case{false, false, false, false, false},
                        Case{true, true, true, false, false}}) {
    show({.label = "Name", .obscure = c.obscure, .autocorrect = c.autocorrect, .enableSuggestions = c.suggestions});
    tester.tap(find::byType<EditableText>());
    tester.pump();
    auto client = tester.textInput().client();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->configuration().autocorrect, c.heardAutocorrect);
    EXPECT_EQ(client->configuration().enableSuggestions, c.heardSuggestions);
  }
}

}  // namespace
}  // namespace korvel::app
