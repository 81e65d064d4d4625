#include "platform/toolkit/ui/services/keyboard_state.h"

namespace korvel::toolkit::ui {

KeyboardState::Slot KeyboardState::slotOf(const KeyEvent& event) {
  if (event.physicalKey.isValid()) return event.physicalKey.usage();
  // Logical ids never reach bit 63; set it so they cannot collide with usages.
  return (Slot(1) << 63) | event.logicalKey.id();
}

std::optional<KeyEvent> KeyboardState::process(KeyEvent event) {
  const Slot slot = slotOf(event);
  const auto held = _pressed.find(slot);
  switch (event.type) {
    case KeyEventType::down:
    case KeyEventType::repeat:
      if (held != _pressed.end()) {
        event.type = KeyEventType::repeat;
      } else {
        event.type = KeyEventType::down;
        _pressed.emplace(slot, event);
      }
      return event;
    case KeyEventType::up:
      if (held == _pressed.end()) return std::nullopt;
      event.logicalKey = held->second.logicalKey;
      event.character.reset();
      _pressed.erase(held);
      return event;
  }
  return std::nullopt;
}

std::vector<KeyEvent> KeyboardState::releaseAll(time::MonoTime at) {
  std::vector<KeyEvent> ups;
  for (const auto& [slot, down] : _pressed) {
    KeyEvent up = down;
    up.type = KeyEventType::up;
    up.character.reset();
    up.modifiers = 0;
    up.timeStamp = at;
    up.synthesized = true;
    ups.push_back(up);
  }
  _pressed.clear();
  return ups;
}

bool KeyboardState::isLogicalKeyPressed(LogicalKey key) const {
  for (const auto& [slot, down] : _pressed) {
    if (down.logicalKey == key) return true;
  }
  return false;
}

bool KeyboardState::isPhysicalKeyPressed(PhysicalKey key) const {
  for (const auto& [slot, down] : _pressed) {
    if (down.physicalKey == key) return true;
  }
  return false;
}

std::set<LogicalKey> KeyboardState::logicalKeysPressed() const {
  std::set<LogicalKey> keys;
  for (const auto& [slot, down] : _pressed) keys.insert(down.logicalKey);
  return keys;
}

}  // namespace korvel::toolkit::ui
