#include "platform/toolkit/ui/services/key_positions.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace korvel::toolkit::ui {
namespace {

using L = LogicalKey;

PhysicalKey hid(std::uint32_t usage) { return PhysicalKey::usage(usage); }

// Evdev codes of the letter keys, by letter: the rows of the board (q..p from 16, a..l
// from 30, z..m from 44).
int evdevForLetter(char c) {
  static const std::map<char, int> codes = [] {
    std::map<char, int> m;
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    const int starts[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r) {
      for (int i = 0; rows[r][i] != 0; ++i) m[rows[r][i]] = starts[r] + i;
    }
    return m;
  }();
  return codes.at(c);
}

struct Names {
  std::vector<std::string> letters, digits;
};

std::vector<KeyPosition> buildTable() {
  // Names of the generated rows must outlive the table: kept in statics.
  static Names names = [] {
    Names n;
    for (char c = 'a'; c <= 'z'; ++c) n.letters.push_back(std::string("Key ") + char(c - 'a' + 'A'));
    for (char c = '0'; c <= '9'; ++c) n.digits.push_back(std::string("Digit ") + c);
    return n;
  }();

  std::vector<KeyPosition> t;
  for (char c = 'a'; c <= 'z'; ++c) {
    t.push_back({hid(0x04 + std::uint32_t(c - 'a')), evdevForLetter(c), L::character(char32_t(c)),
                 names.letters[std::size_t(c - 'a')].c_str()});
  }
  // HID orders 1..9 then 0; evdev likewise (2..10, then 11).
  for (char c = '1'; c <= '9'; ++c) {
    t.push_back({hid(0x1e + std::uint32_t(c - '1')), 2 + (c - '1'), L::character(char32_t(c)),
                 names.digits[std::size_t(c - '0')].c_str()});
  }
  t.push_back({hid(0x27), 11, L::character(U'0'), names.digits[0].c_str()});

  const KeyPosition rest[] = {
      {hid(0x28), 28, L::enter, "Enter"},
      {hid(0x29), 1, L::escape, "Escape"},
      {hid(0x2a), 14, L::backspace, "Backspace"},
      {hid(0x2b), 15, L::tab, "Tab"},
      {hid(0x2c), 57, L::space, "Space"},
      {hid(0x2d), 12, L::character(U'-'), "Minus"},
      {hid(0x2e), 13, L::character(U'='), "Equal"},
      {hid(0x2f), 26, L::character(U'['), "Bracket Left"},
      {hid(0x30), 27, L::character(U']'), "Bracket Right"},
      {hid(0x31), 43, L::character(U'\\'), "Backslash"},
      {hid(0x33), 39, L::character(U';'), "Semicolon"},
      {hid(0x34), 40, L::character(U'\''), "Quote"},
      {hid(0x35), 41, L::character(U'`'), "Backquote"},
      {hid(0x36), 51, L::character(U','), "Comma"},
      {hid(0x37), 52, L::character(U'.'), "Period"},
      {hid(0x38), 53, L::character(U'/'), "Slash"},
      {hid(0x39), 58, L::capsLock, "Caps Lock"},
      {hid(0x3a), 59, L::f1, "F1"},
      {hid(0x3b), 60, L::f2, "F2"},
      {hid(0x3c), 61, L::f3, "F3"},
      {hid(0x3d), 62, L::f4, "F4"},
      {hid(0x3e), 63, L::f5, "F5"},
      {hid(0x3f), 64, L::f6, "F6"},
      {hid(0x40), 65, L::f7, "F7"},
      {hid(0x41), 66, L::f8, "F8"},
      {hid(0x42), 67, L::f9, "F9"},
      {hid(0x43), 68, L::f10, "F10"},
      {hid(0x44), 87, L::f11, "F11"},
      {hid(0x45), 88, L::f12, "F12"},
      {hid(0x46), 99, L::printScreen, "Print Screen"},
      {hid(0x47), 70, L::scrollLock, "Scroll Lock"},
      {hid(0x48), 119, L::pause, "Pause"},
      {hid(0x49), 110, L::insert, "Insert"},
      {hid(0x4a), 102, L::home, "Home"},
      {hid(0x4b), 104, L::pageUp, "Page Up"},
      {hid(0x4c), 111, L::del, "Delete"},
      {hid(0x4d), 107, L::end, "End"},
      {hid(0x4e), 109, L::pageDown, "Page Down"},
      {hid(0x4f), 106, L::arrowRight, "Arrow Right"},
      {hid(0x50), 105, L::arrowLeft, "Arrow Left"},
      {hid(0x51), 108, L::arrowDown, "Arrow Down"},
      {hid(0x52), 103, L::arrowUp, "Arrow Up"},
      {hid(0x53), 69, L::numLock, "Num Lock"},
      {hid(0x54), 98, L::numpadDivide, "Numpad Divide"},
      {hid(0x55), 55, L::numpadMultiply, "Numpad Multiply"},
      {hid(0x56), 74, L::numpadSubtract, "Numpad Subtract"},
      {hid(0x57), 78, L::numpadAdd, "Numpad Add"},
      {hid(0x58), 96, L::numpadEnter, "Numpad Enter"},
      {hid(0x59), 79, L::numpad1, "Numpad 1"},
      {hid(0x5a), 80, L::numpad2, "Numpad 2"},
      {hid(0x5b), 81, L::numpad3, "Numpad 3"},
      {hid(0x5c), 75, L::numpad4, "Numpad 4"},
      {hid(0x5d), 76, L::numpad5, "Numpad 5"},
      {hid(0x5e), 77, L::numpad6, "Numpad 6"},
      {hid(0x5f), 71, L::numpad7, "Numpad 7"},
      {hid(0x60), 72, L::numpad8, "Numpad 8"},
      {hid(0x61), 73, L::numpad9, "Numpad 9"},
      {hid(0x62), 82, L::numpad0, "Numpad 0"},
      {hid(0x63), 83, L::numpadDecimal, "Numpad Decimal"},
      {hid(0x65), 127, L::contextMenu, "Context Menu"},
      {hid(0x67), 117, L::numpadEqual, "Numpad Equal"},
      {hid(0x77), 353, L::select, "Select"},
      {hid(0xe0), 29, L::controlLeft, "Control Left"},
      {hid(0xe1), 42, L::shiftLeft, "Shift Left"},
      {hid(0xe2), 56, L::altLeft, "Alt Left"},
      {hid(0xe3), 125, L::metaLeft, "Meta Left"},
      {hid(0xe4), 97, L::controlRight, "Control Right"},
      {hid(0xe5), 54, L::shiftRight, "Shift Right"},
      {hid(0xe6), 100, L::altRight, "Alt Right"},
      {hid(0xe7), 126, L::metaRight, "Meta Right"},
  };
  t.insert(t.end(), std::begin(rest), std::end(rest));
  return t;
}

const std::vector<KeyPosition>& table() {
  static const std::vector<KeyPosition> t = buildTable();
  return t;
}

template <class Pred>
const KeyPosition* findPosition(Pred pred) {
  const auto& t = table();
  const auto it = std::find_if(t.begin(), t.end(), pred);
  return it == t.end() ? nullptr : &*it;
}

}  // namespace

std::span<const KeyPosition> keyPositions() { return table(); }

const KeyPosition* keyPositionForPhysical(PhysicalKey key) {
  return findPosition([&](const KeyPosition& p) { return p.physical == key; });
}

const KeyPosition* keyPositionForEvdev(int evdevCode) {
  if (evdevCode <= 0) return nullptr;
  return findPosition([&](const KeyPosition& p) { return p.evdevCode == evdevCode; });
}

const KeyPosition* keyPositionForLogical(LogicalKey key) {
  return findPosition([&](const KeyPosition& p) { return p.logical == key; });
}

}  // namespace korvel::toolkit::ui
