#include "platform/toolkit/ui/services/hardware_keyboard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {
namespace {

time::MonoTime at(int ms) { return time::MonoTime(std::chrono::milliseconds(ms)); }

class HardwareKeyboardTest : public ::testing::Test {
 protected:
  std::string describe(const KeyEvent& e) {
    return std::string(toString(e.type)) + " " + e.logicalKey.debugName() + (e.synthesized ? " (synthesized)" : "");
  }

  std::vector<std::string> unhandled;
  async::ScopedUnhandledErrorHandler recorder{[this](std::exception_ptr e, const std::string& where) {
    unhandled.push_back(async::typeNameOf(e) + " in " + where);
  }};
  HardwareKeyboard keyboard;
  std::vector<std::string> log;
};

TEST_F(HardwareKeyboardTest, EveryHandlerSeesTheKeyAndTheFallbackOnlyWhenNobodyTookIt) {
  bool firstTakes = false;
  keyboard.addHandler([&](const KeyEvent& e) {
    log.push_back("first " + describe(e));
    return firstTakes;
  });
  keyboard.addHandler([&](const KeyEvent& e) {
    log.push_back("second " + describe(e));
    return false;
  });
  keyboard.setFallbackHandler([&](const KeyEvent& e) {
    log.push_back("fallback " + describe(e));
    return true;
  });

  EXPECT_TRUE(keyboard.handleKeyEvent(KeyEvent::down(LogicalKey::tab, at(0))));
  EXPECT_EQ(log, (std::vector<std::string>{"first down Tab", "second down Tab", "fallback down Tab"}));

  log.clear();
  firstTakes = true;
  EXPECT_TRUE(keyboard.handleKeyEvent(KeyEvent::up(LogicalKey::tab, at(5))));
  EXPECT_EQ(log, (std::vector<std::string>{"first up Tab", "second up Tab"}));
}

TEST_F(HardwareKeyboardTest, TheStateFollowsTheKeysAndReleaseAllEmptiesIt) {
  keyboard.addHandler([&](const KeyEvent& e) {
    log.push_back(describe(e));
    return false;
  });
  keyboard.handleKeyEvent(KeyEvent::down(LogicalKey::shiftLeft, at(0)));
  keyboard.handleKeyEvent(KeyEvent::down(LogicalKey::controlRight, at(1)));
  keyboard.handleKeyEvent(KeyEvent::down(LogicalKey::character(U'a'), at(2)));
  EXPECT_TRUE(keyboard.isShiftPressed());
  EXPECT_TRUE(keyboard.isControlPressed());
  EXPECT_FALSE(keyboard.isAltPressed());
  EXPECT_EQ(keyboard.modifiers(), kShiftModifier | kControlModifier);
  EXPECT_TRUE(keyboard.isLogicalKeyPressed(LogicalKey::character(U'a')));

  keyboard.handleKeyEvent(KeyEvent::up(LogicalKey::shiftLeft, at(3)));
  EXPECT_FALSE(keyboard.isShiftPressed());

  // The window loses the keyboard: the handlers see releases of what is still held.
  log.clear();
  keyboard.releaseAll(at(4));
  EXPECT_FALSE(keyboard.anyPressed());
  EXPECT_EQ(log.size(), 2u);
  for (const auto& line : log) EXPECT_NE(line.find("up "), std::string::npos) << line;
  for (const auto& line : log) EXPECT_NE(line.find("(synthesized)"), std::string::npos) << line;
}

TEST_F(HardwareKeyboardTest, TheStreamStaysConsistent) {
  keyboard.addHandler([&](const KeyEvent& e) {
    log.push_back(describe(e));
    return false;
  });
  // A release whose press went elsewhere is dropped; a second press is a repeat.
  EXPECT_FALSE(keyboard.handleKeyEvent(KeyEvent::up(LogicalKey::enter, at(0))));
  keyboard.handleKeyEvent(KeyEvent::down(LogicalKey::enter, at(1)));
  keyboard.handleKeyEvent(KeyEvent::down(LogicalKey::enter, at(2)));
  keyboard.handleKeyEvent(KeyEvent::up(LogicalKey::enter, at(3)));
  EXPECT_EQ(log, (std::vector<std::string>{"down Enter", "repeat Enter", "up Enter"}));
}

TEST_F(HardwareKeyboardTest, AFailingOrRemovedHandlerDoesNotStopThePass) {
  HardwareKeyboard::HandlerId second = 0;
  keyboard.addHandler([&](const KeyEvent&) -> bool {
    keyboard.removeHandler(second);  // removed during the pass: not called in it
    throw std::runtime_error("broken");
  });
  second = keyboard.addHandler([&](const KeyEvent&) {
    log.push_back("second");
    return false;
  });
  keyboard.addHandler([&](const KeyEvent&) {
    log.push_back("third");
    return true;
  });
  EXPECT_TRUE(keyboard.handleKeyEvent(KeyEvent::down(LogicalKey::escape, at(0))));
  EXPECT_EQ(log, (std::vector<std::string>{"third"}));
  EXPECT_EQ(unhandled, (std::vector<std::string>{"std::runtime_error in key event handler"}));
}

}  // namespace
}  // namespace korvel::toolkit::ui
