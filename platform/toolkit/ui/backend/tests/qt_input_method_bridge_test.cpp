#include <gtest/gtest.h>

#include "platform/toolkit/ui/backend/qt_input_method_bridge.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using backend_testing::FakeTextInputClient;

class InputMethodBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend_testing::ensureGui();
    bridge.attach(client);
  }
  QtInputMethodBridge bridge;
  std::shared_ptr<FakeTextInputClient> client = std::make_shared<FakeTextInputClient>();
};

TEST_F(InputMethodBridgeTest, TheComposingTextIsLeftOutOfTheSurroundingText) {
  // "ab" committed, "xy" composing after it, the caret at the composition's end.
  client->state = {.text = "abxy", .cursor = 4, .anchor = 4, .composing = TextRange{2, 4}};
  EXPECT_EQ(bridge.query(Qt::ImSurroundingText).toString(), "ab");
  EXPECT_EQ(bridge.query(Qt::ImCursorPosition).toInt(), 2);
  EXPECT_EQ(bridge.query(Qt::ImAnchorPosition).toInt(), 2);
}

TEST_F(InputMethodBridgeTest, OffsetsAreUtf16Units) {
  // U+1F600 takes two UTF-16 units.
  client->state = {.text = "a\xF0\x9F\x98\x80" "b", .cursor = 3, .anchor = 1};
  EXPECT_EQ(bridge.query(Qt::ImSurroundingText).toString().size(), 4);
  EXPECT_EQ(bridge.query(Qt::ImCurrentSelection).toString(), QString::fromUtf8("\xF0\x9F\x98\x80"));
}

TEST_F(InputMethodBridgeTest, PasswordsNeverLeaveTheField) {
  client->config.obscureText = true;
  client->state = {.text = "secret", .cursor = 6, .anchor = 0};
  EXPECT_EQ(bridge.query(Qt::ImSurroundingText).toString(), "");
  EXPECT_EQ(bridge.query(Qt::ImCurrentSelection).toString(), "");
  const auto hints = Qt::InputMethodHints(bridge.query(Qt::ImHints).toInt());
  EXPECT_TRUE(hints & Qt::ImhHiddenText);
  EXPECT_TRUE(hints & Qt::ImhNoPredictiveText);
}

TEST_F(InputMethodBridgeTest, HintsFollowTheKeyboardType) {
  struct Case {
    TextInputType type;
    Qt::InputMethodHint hint;
  };
  for (const Case c : {Case{TextInputType::number, Qt::ImhDigitsOnly}, Case{TextInputType::decimal, Qt::ImhFormattedNumbersOnly},
                       Case{TextInputType::emailAddress, Qt::ImhEmailCharactersOnly},
                       Case{TextInputType::url, Qt::ImhUrlCharactersOnly}, Case{TextInputType::multiline, Qt::ImhMultiLine}}) {
    client->config.inputType = c.type;
    EXPECT_TRUE(Qt::InputMethodHints(bridge.query(Qt::ImHints).toInt()) & c.hint) << int(c.type);
  }
  client->config.maxLength = 6;
  EXPECT_EQ(bridge.query(Qt::ImMaximumTextLength).toInt(), 6);
}

TEST_F(InputMethodBridgeTest, OneClientAtATimeAndGoneClientsCountAsDetached) {
  auto second = std::make_shared<FakeTextInputClient>();
  bridge.attach(second);
  EXPECT_EQ(client->closed, 1) << "the replaced client is told";
  bridge.detach(*client);
  EXPECT_EQ(bridge.client(), second) << "a detach of a client no longer attached is ignored";
  second.reset();
  EXPECT_EQ(bridge.client(), nullptr);
  EXPECT_FALSE(bridge.query(Qt::ImEnabled).toBool());
}

TEST(InputMethodCompositionTest, ReplacementRangeIsCarried) {
  backend_testing::ensureGui();
  QInputMethodEvent e(QString(), {});
  e.setCommitString(QString::fromUtf8("hello"), -2, 2);
  const TextComposition c = QtInputMethodBridge::compositionFor(e);
  EXPECT_EQ(c.commitText, "hello");
  EXPECT_EQ(c.replacementStart, -2);
  EXPECT_EQ(c.replacementLength, 2);
  EXPECT_FALSE(c.preeditCursor.has_value());
}

}  // namespace
}  // namespace korvel::toolkit::ui
