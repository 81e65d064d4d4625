#pragma once

// The hardware keyboard as the framework sees it: which key was meant (LogicalKey, after
// the keyboard layout), which key was struck (PhysicalKey, the position on the board),
// down / repeat / up, the modifiers held and the text the key types.
//
//   KeyEvent e = KeyEvent::down(LogicalKey::enter, clock.now());
//   if (e.logicalKey == LogicalKey::numpadEnter || e.logicalKey == LogicalKey::enter) activate();
//   LogicalKey::character(U'a')    // printable keys are their (lower-case) code point
//   e.character                    // "A" with shift held; none for up events and for keys
//                                  // that type nothing
//
// Logical key ids: a printable key is its Unicode code point (letters lower-cased, so "a"
// with or without shift is one key); a key that types nothing lives in kNamedPlane; the
// numeric keypad's keys live in kNumpadPlane (the character they type plus the plane), so
// numpad 1 and the digit 1 are distinct keys. Physical keys are USB HID usages (page 7),
// the layout-independent code of a key position.
//
// Only foundation-level types are used, so the model can move below the widgets layer
// unchanged (focus traversal and shortcuts read it).

#include <compare>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "lib/time/clock.h"

namespace korvel::toolkit::ui {

class LogicalKey {
 public:
  static constexpr std::uint64_t kUnicodePlane = 0x0000'0000'0000ULL;
  static constexpr std::uint64_t kNamedPlane = 0x0001'0000'0000ULL;
  static constexpr std::uint64_t kNumpadPlane = 0x0002'0000'0000ULL;
  static constexpr std::uint64_t kPlaneMask = 0xFFFF'0000'0000ULL;

  constexpr LogicalKey() = default;
  constexpr explicit LogicalKey(std::uint64_t id) : _id(id) {}

  // The key that types `c` (ASCII letters lower-cased).
  static constexpr LogicalKey character(char32_t c) {
    if (c >= U'A' && c <= U'Z') c = c - U'A' + U'a';
    return LogicalKey(kUnicodePlane | c);
  }

  constexpr std::uint64_t id() const { return _id; }
  constexpr bool isValid() const { return _id != 0; }
  // A key of the Unicode plane (it stands for the character it types).
  constexpr bool isPrintable() const { return _id != 0 && (_id & kPlaneMask) == kUnicodePlane; }
  constexpr bool isNumpad() const { return (_id & kPlaneMask) == kNumpadPlane; }
  // Shift, control, alt or meta, either side.
  bool isModifier() const;

  // "Arrow Up", "Numpad Enter", "A" (printable keys: the upper-cased character).
  std::string debugName() const;

  friend constexpr auto operator<=>(LogicalKey, LogicalKey) = default;

  // Keys that type nothing (kNamedPlane).
  static const LogicalKey none;
  static const LogicalKey arrowUp, arrowDown, arrowLeft, arrowRight;
  static const LogicalKey tab, enter, escape, backspace, del, insert;
  static const LogicalKey home, end, pageUp, pageDown;
  static const LogicalKey select, contextMenu, goBack;
  static const LogicalKey shiftLeft, shiftRight, controlLeft, controlRight;
  static const LogicalKey altLeft, altRight, metaLeft, metaRight;
  static const LogicalKey capsLock, numLock, scrollLock, printScreen, pause;
  static const LogicalKey f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12;
  // Printable keys that the framework names (space is the key activating a control).
  static const LogicalKey space;
  // The numeric keypad (kNumpadPlane).
  static const LogicalKey numpadEnter, numpadAdd, numpadSubtract, numpadMultiply, numpadDivide;
  static const LogicalKey numpadDecimal, numpadEqual;
  static const LogicalKey numpad0, numpad1, numpad2, numpad3, numpad4;
  static const LogicalKey numpad5, numpad6, numpad7, numpad8, numpad9;

 private:
  std::uint64_t _id = 0;
};

namespace detail {
constexpr LogicalKey named(std::uint64_t n) { return LogicalKey(LogicalKey::kNamedPlane | n); }
constexpr LogicalKey numpad(char c) { return LogicalKey(LogicalKey::kNumpadPlane | std::uint64_t(c)); }
}  // namespace detail

inline constexpr LogicalKey LogicalKey::none{};
inline constexpr LogicalKey LogicalKey::arrowUp = detail::named(0x101);
inline constexpr LogicalKey LogicalKey::arrowDown = detail::named(0x102);
inline constexpr LogicalKey LogicalKey::arrowLeft = detail::named(0x103);
inline constexpr LogicalKey LogicalKey::arrowRight = detail::named(0x104);
inline constexpr LogicalKey LogicalKey::tab = detail::named(0x111);
inline constexpr LogicalKey LogicalKey::enter = detail::named(0x112);
inline constexpr LogicalKey LogicalKey::escape = detail::named(0x113);
inline constexpr LogicalKey LogicalKey::backspace = detail::named(0x114);
inline constexpr LogicalKey LogicalKey::del = detail::named(0x115);
inline constexpr LogicalKey LogicalKey::insert = detail::named(0x116);
inline constexpr LogicalKey LogicalKey::home = detail::named(0x121);
inline constexpr LogicalKey LogicalKey::end = detail::named(0x122);
inline constexpr LogicalKey LogicalKey::pageUp = detail::named(0x123);
inline constexpr LogicalKey LogicalKey::pageDown = detail::named(0x124);
inline constexpr LogicalKey LogicalKey::select = detail::named(0x131);
inline constexpr LogicalKey LogicalKey::contextMenu = detail::named(0x132);
inline constexpr LogicalKey LogicalKey::goBack = detail::named(0x133);
inline constexpr LogicalKey LogicalKey::shiftLeft = detail::named(0x201);
inline constexpr LogicalKey LogicalKey::shiftRight = detail::named(0x202);
inline constexpr LogicalKey LogicalKey::controlLeft = detail::named(0x203);
inline constexpr LogicalKey LogicalKey::controlRight = detail::named(0x204);
inline constexpr LogicalKey LogicalKey::altLeft = detail::named(0x205);
inline constexpr LogicalKey LogicalKey::altRight = detail::named(0x206);
inline constexpr LogicalKey LogicalKey::metaLeft = detail::named(0x207);
inline constexpr LogicalKey LogicalKey::metaRight = detail::named(0x208);
inline constexpr LogicalKey LogicalKey::capsLock = detail::named(0x211);
inline constexpr LogicalKey LogicalKey::numLock = detail::named(0x212);
inline constexpr LogicalKey LogicalKey::scrollLock = detail::named(0x213);
inline constexpr LogicalKey LogicalKey::printScreen = detail::named(0x214);
inline constexpr LogicalKey LogicalKey::pause = detail::named(0x215);
inline constexpr LogicalKey LogicalKey::f1 = detail::named(0x301);
inline constexpr LogicalKey LogicalKey::f2 = detail::named(0x302);
inline constexpr LogicalKey LogicalKey::f3 = detail::named(0x303);
inline constexpr LogicalKey LogicalKey::f4 = detail::named(0x304);
inline constexpr LogicalKey LogicalKey::f5 = detail::named(0x305);
inline constexpr LogicalKey LogicalKey::f6 = detail::named(0x306);
inline constexpr LogicalKey LogicalKey::f7 = detail::named(0x307);
inline constexpr LogicalKey LogicalKey::f8 = detail::named(0x308);
inline constexpr LogicalKey LogicalKey::f9 = detail::named(0x309);
inline constexpr LogicalKey LogicalKey::f10 = detail::named(0x30a);
inline constexpr LogicalKey LogicalKey::f11 = detail::named(0x30b);
inline constexpr LogicalKey LogicalKey::f12 = detail::named(0x30c);
inline constexpr LogicalKey LogicalKey::space = LogicalKey::character(U' ');
inline constexpr LogicalKey LogicalKey::numpadEnter = detail::numpad('\r');
inline constexpr LogicalKey LogicalKey::numpadAdd = detail::numpad('+');
inline constexpr LogicalKey LogicalKey::numpadSubtract = detail::numpad('-');
inline constexpr LogicalKey LogicalKey::numpadMultiply = detail::numpad('*');
inline constexpr LogicalKey LogicalKey::numpadDivide = detail::numpad('/');
inline constexpr LogicalKey LogicalKey::numpadDecimal = detail::numpad('.');
inline constexpr LogicalKey LogicalKey::numpadEqual = detail::numpad('=');
inline constexpr LogicalKey LogicalKey::numpad0 = detail::numpad('0');
inline constexpr LogicalKey LogicalKey::numpad1 = detail::numpad('1');
inline constexpr LogicalKey LogicalKey::numpad2 = detail::numpad('2');
inline constexpr LogicalKey LogicalKey::numpad3 = detail::numpad('3');
inline constexpr LogicalKey LogicalKey::numpad4 = detail::numpad('4');
inline constexpr LogicalKey LogicalKey::numpad5 = detail::numpad('5');
inline constexpr LogicalKey LogicalKey::numpad6 = detail::numpad('6');
inline constexpr LogicalKey LogicalKey::numpad7 = detail::numpad('7');
inline constexpr LogicalKey LogicalKey::numpad8 = detail::numpad('8');
inline constexpr LogicalKey LogicalKey::numpad9 = detail::numpad('9');

// A key position on the keyboard as a USB HID usage (page 7 in the high half).
class PhysicalKey {
 public:
  constexpr PhysicalKey() = default;
  constexpr explicit PhysicalKey(std::uint32_t usage) : _usage(usage) {}
  // The key at HID usage `u` of the keyboard page.
  static constexpr PhysicalKey usage(std::uint32_t u) { return PhysicalKey(0x0007'0000U | u); }

  constexpr std::uint32_t usage() const { return _usage; }
  constexpr bool isValid() const { return _usage != 0; }
  // "Key A", "Numpad Enter", or "Usage 0x7002c" for positions without a name here.
  std::string debugName() const;

  friend constexpr auto operator<=>(PhysicalKey, PhysicalKey) = default;

 private:
  std::uint32_t _usage = 0;
};

// Modifier bits of KeyEvent::modifiers (either side of the keyboard).
constexpr int kShiftModifier = 0x01;
constexpr int kControlModifier = 0x02;
constexpr int kAltModifier = 0x04;
constexpr int kMetaModifier = 0x08;

enum class KeyEventType {
  // The key went down.
  down,
  // The key is held and the system repeats it.
  repeat,
  // The key came up.
  up,
};

struct KeyEvent {
  KeyEventType type = KeyEventType::down;
  LogicalKey logicalKey;
  PhysicalKey physicalKey;
  // The UTF-8 text the key types (down and repeat only).
  std::optional<std::string> character;
  int modifiers = 0;
  time::MonoTime timeStamp{};
  // Made by the framework (a key released while the window was away), not by a keystroke.
  bool synthesized = false;

  bool isDown() const { return type == KeyEventType::down; }
  bool isRepeat() const { return type == KeyEventType::repeat; }
  bool isUp() const { return type == KeyEventType::up; }
  bool isShiftPressed() const { return (modifiers & kShiftModifier) != 0; }
  bool isControlPressed() const { return (modifiers & kControlModifier) != 0; }
  bool isAltPressed() const { return (modifiers & kAltModifier) != 0; }
  bool isMetaPressed() const { return (modifiers & kMetaModifier) != 0; }

  // An event of the key, with its usual position on a US board as the physical key and,
  // for printable keys, the character typed without modifiers.
  static KeyEvent down(LogicalKey key, time::MonoTime at, int modifiers = 0);
  static KeyEvent repeat(LogicalKey key, time::MonoTime at, int modifiers = 0);
  static KeyEvent up(LogicalKey key, time::MonoTime at, int modifiers = 0);
};

// The usual position of a logical key on a US keyboard; invalid for keys without one.
PhysicalKey usualPhysicalKey(LogicalKey key);
// The character a key types without modifiers ("a", " ", "7" for numpad 7); none for keys
// that type nothing.
std::optional<std::string> unmodifiedCharacter(LogicalKey key);

const char* toString(KeyEventType type);
std::ostream& operator<<(std::ostream& out, LogicalKey key);
std::ostream& operator<<(std::ostream& out, PhysicalKey key);
std::ostream& operator<<(std::ostream& out, const KeyEvent& event);

}  // namespace korvel::toolkit::ui
