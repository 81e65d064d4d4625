#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/toolkit/ui/services/key_positions.h"
#include "platform/toolkit/ui/services/keyboard_state.h"
#include "platform/toolkit/ui/backend/qt_key_translation.h"
#include "platform/toolkit/ui/backend/tests/backend_test_support.h"

namespace korvel::toolkit::ui {
namespace {

using L = LogicalKey;

// X11/Wayland scan code of an evdev code.
constexpr quint32 scan(int evdev) { return quint32(evdev + 8); }

struct KeyCase {
  const char* name;
  int qtKey;
  Qt::KeyboardModifiers modifiers;
  quint32 scanCode;
  QString text;
  LogicalKey logical;
  PhysicalKey physical;
  std::optional<std::string> character;
  int modifierBits;
};

class KeyTranslationTest : public ::testing::TestWithParam<KeyCase> {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
};

TEST_P(KeyTranslationTest, PressTranslates) {
  const KeyCase& c = GetParam();
  QKeyEvent press(QEvent::KeyPress, c.qtKey, c.modifiers, c.scanCode, 0, 0, c.text);
  const time::MonoTime at{std::chrono::seconds(5)};
  const auto e = translateQtKeyEvent(press, at);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->type, KeyEventType::down);
  EXPECT_EQ(e->logicalKey, c.logical) << e->logicalKey;
  EXPECT_EQ(e->physicalKey, c.physical) << e->physicalKey;
  EXPECT_EQ(e->character, c.character);
  EXPECT_EQ(e->modifiers, c.modifierBits);
  EXPECT_EQ(e->timeStamp, at);
}

const auto kNone = Qt::NoModifier;
const auto kPad = Qt::KeypadModifier;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTranslationTest,
    ::testing::Values(
        KeyCase{"arrowUp", Qt::Key_Up, kNone, 0, {}, L::arrowUp, PhysicalKey::usage(0x52), std::nullopt, 0},
        KeyCase{"arrowLeftScan", Qt::Key_Left, kNone, scan(105), {}, L::arrowLeft, PhysicalKey::usage(0x50), std::nullopt, 0},
        KeyCase{"enter", Qt::Key_Return, kNone, scan(28), "\r", L::enter, PhysicalKey::usage(0x28), std::nullopt, 0},
        KeyCase{"numpadEnter", Qt::Key_Enter, kPad, scan(96), "\r", L::numpadEnter, PhysicalKey::usage(0x58), std::nullopt, 0},
        KeyCase{"numpadEnterNoFlag", Qt::Key_Enter, kNone, 0, {}, L::numpadEnter, PhysicalKey::usage(0x58), std::nullopt, 0},
        KeyCase{"space", Qt::Key_Space, kNone, 0, " ", L::space, PhysicalKey::usage(0x2c), " ", 0},
        KeyCase{"select", Qt::Key_Select, kNone, 0, {}, L::select, PhysicalKey::usage(0x77), std::nullopt, 0},
        KeyCase{"escape", Qt::Key_Escape, kNone, 0, "\x1b", L::escape, PhysicalKey::usage(0x29), std::nullopt, 0},
        KeyCase{"backspace", Qt::Key_Backspace, kNone, 0, "\b", L::backspace, PhysicalKey::usage(0x2a), std::nullopt, 0},
        KeyCase{"tab", Qt::Key_Tab, kNone, 0, "\t", L::tab, PhysicalKey::usage(0x2b), std::nullopt, 0},
        KeyCase{"shiftTabIsTab", Qt::Key_Backtab, Qt::ShiftModifier, 0, {}, L::tab, PhysicalKey::usage(0x2b), std::nullopt,
                kShiftModifier},
        KeyCase{"letter", Qt::Key_A, kNone, 0, "a", L::character(U'a'), PhysicalKey::usage(0x04), "a", 0},
        KeyCase{"shiftedLetterIsSameKey", Qt::Key_A, Qt::ShiftModifier, 0, "A", L::character(U'a'),
                PhysicalKey::usage(0x04), "A", kShiftModifier},
        KeyCase{"controlLetterTypesNothing", Qt::Key_A, Qt::ControlModifier, 0, "\x01", L::character(U'a'),
                PhysicalKey::usage(0x04), std::nullopt, kControlModifier},
        // An AZERTY board: the key at the Q position types "a".
        KeyCase{"layoutIndependentPosition", Qt::Key_A, kNone, scan(16), "a", L::character(U'a'),
                PhysicalKey::usage(0x14), "a", 0},
        KeyCase{"numpadDigit", Qt::Key_7, kPad, scan(71), "7", L::numpad7, PhysicalKey::usage(0x5f), "7", 0},
        KeyCase{"digitRow", Qt::Key_7, kNone, scan(8), "7", L::character(U'7'), PhysicalKey::usage(0x24), "7", 0},
        // The platform reports the modifiers before the press; Qt adds the key's own.
        KeyCase{"rightShiftByScanCode", Qt::Key_Shift, kNone, scan(54), {}, L::shiftRight,
                PhysicalKey::usage(0xe5), std::nullopt, kShiftModifier},
        KeyCase{"shiftWithoutScanCodeIsLeft", Qt::Key_Shift, kNone, 0, {}, L::shiftLeft,
                PhysicalKey::usage(0xe1), std::nullopt, kShiftModifier},
        KeyCase{"unnamedKeyTakesItsText", 0, kNone, 0, QString::fromUtf8("é"), L::character(U'é'), PhysicalKey(),
                "é", 0},
        KeyCase{"f5", Qt::Key_F5, Qt::AltModifier, scan(63), {}, L::f5, PhysicalKey::usage(0x3e), std::nullopt,
                kAltModifier}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

class KeyEventTypeTest : public ::testing::Test {
 protected:
  void SetUp() override { backend_testing::ensureGui(); }
  const time::MonoTime at{std::chrono::seconds(1)};
};

TEST_F(KeyEventTypeTest, RepeatsAndReleases) {
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, 0, 0, 0, {}, /*autorep=*/true);
  EXPECT_EQ(translateQtKeyEvent(repeat, at)->type, KeyEventType::repeat);
  // X11 sends a release before every auto-repeated press: the key is still held.
  QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, 0, 0, 0, {}, /*autorep=*/true);
  EXPECT_FALSE(translateQtKeyEvent(repeatRelease, at).has_value());
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 0, 0, 0, "a");
  const auto up = translateQtKeyEvent(release, at);
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->type, KeyEventType::up);
  EXPECT_FALSE(up->character.has_value()) << "ups type nothing";
}

TEST_F(KeyEventTypeTest, AnEventNamingNoKeyIsDropped) {
  QKeyEvent nothing(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, {});
  EXPECT_FALSE(translateQtKeyEvent(nothing, at).has_value());
}

TEST(KeyPositionsTest, EveryPositionIsUniqueAndRoundTrips) {
  std::set<std::uint32_t> usages;
  std::set<int> evdevs;
  for (const KeyPosition& p : keyPositions()) {
    EXPECT_TRUE(usages.insert(p.physical.usage()).second) << p.name;
    if (p.evdevCode != 0) {
      EXPECT_TRUE(evdevs.insert(p.evdevCode).second) << p.name;
    }
    EXPECT_EQ(physicalKeyForNativeScanCode(scan(p.evdevCode)), p.physical) << p.name;
    EXPECT_EQ(usualPhysicalKey(p.logical), p.physical) << p.name;
  }
}

TEST(KeyEventTest, NamesAndCharacters) {
  EXPECT_EQ(L::numpadEnter.debugName(), "Numpad Enter");
  EXPECT_EQ(L::character(U'q').debugName(), "Q");
  EXPECT_EQ(L::character(U'Q'), L::character(U'q'));
  EXPECT_NE(L::numpad1, L::character(U'1'));
  EXPECT_EQ(unmodifiedCharacter(L::numpad1), "1");
  EXPECT_EQ(unmodifiedCharacter(L::numpadEnter), std::nullopt);
  const KeyEvent down = KeyEvent::down(L::space, time::MonoTime{}, kShiftModifier);
  EXPECT_EQ(down.physicalKey, PhysicalKey::usage(0x2c));
  EXPECT_EQ(down.character, " ");
  EXPECT_TRUE(down.isShiftPressed());
  EXPECT_FALSE(KeyEvent::up(L::space, time::MonoTime{}).character.has_value());
}

TEST(KeyboardStateTest, MakesTheStreamConsistent) {
  KeyboardState keyboard;
  const time::MonoTime t{};
  EXPECT_FALSE(keyboard.process(KeyEvent::up(L::enter, t)).has_value()) << "its down went elsewhere";
  EXPECT_EQ(keyboard.process(KeyEvent::down(L::enter, t))->type, KeyEventType::down);
  EXPECT_EQ(keyboard.process(KeyEvent::down(L::enter, t))->type, KeyEventType::repeat);
  EXPECT_TRUE(keyboard.isLogicalKeyPressed(L::enter));
  EXPECT_EQ(keyboard.process(KeyEvent::repeat(L::tab, t))->type, KeyEventType::down) << "a repeat of a key not held";

  // The layout changed while "a" was held: its up still releases the key that went down.
  KeyEvent aDown = KeyEvent::down(L::character(U'a'), t);
  keyboard.process(aDown);
  KeyEvent qUp = KeyEvent::up(L::character(U'q'), t);
  qUp.physicalKey = aDown.physicalKey;
  EXPECT_EQ(keyboard.process(qUp)->logicalKey, L::character(U'a'));
  EXPECT_FALSE(keyboard.isLogicalKeyPressed(L::character(U'a')));

  const auto ups = keyboard.releaseAll(t + std::chrono::seconds(1));
  ASSERT_EQ(ups.size(), 2u);
  for (const KeyEvent& up : ups) {
    EXPECT_TRUE(up.isUp());
    EXPECT_TRUE(up.synthesized);
  }
  EXPECT_FALSE(keyboard.anyPressed());
}

}  // namespace
}  // namespace korvel::toolkit::ui
