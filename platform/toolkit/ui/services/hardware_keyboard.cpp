#include "platform/toolkit/ui/services/hardware_keyboard.h"

#include <algorithm>
#include <exception>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

HardwareKeyboard::HardwareKeyboard() = default;
HardwareKeyboard::~HardwareKeyboard() = default;

HardwareKeyboard::HandlerId HardwareKeyboard::addHandler(Handler handler) {
  const HandlerId id = _nextId++;
  _handlers.push_back(std::make_shared<Entry>(Entry{id, std::move(handler)}));
  return id;
}

void HardwareKeyboard::removeHandler(HandlerId id) {
  auto it = std::find_if(_handlers.begin(), _handlers.end(), [id](const auto& e) { return e->id == id; });
  if (it == _handlers.end()) return;
  (*it)->removed = true;  // a pass in progress holds its own copy of the entry
  _handlers.erase(it);
}

bool HardwareKeyboard::handleKeyEvent(const KeyEvent& event) {
  const auto consistent = _state.process(event);
  if (!consistent) return false;
  return dispatch(*consistent);
}

void HardwareKeyboard::releaseAll(time::MonoTime at) {
  for (const KeyEvent& up : _state.releaseAll(at)) dispatch(up);
}

bool HardwareKeyboard::dispatch(const KeyEvent& event) {
  bool handled = false;
  const auto pass = _handlers;
  for (const auto& entry : pass) {
    if (entry->removed) continue;
    handled = callGuarded(entry->fn, event) || handled;
  }
  if (!handled && _fallback) {
    const Handler fallback = _fallback;  // the fallback may replace itself
    handled = callGuarded(fallback, event);
  }
  return handled;
}

bool HardwareKeyboard::callGuarded(const Handler& fn, const KeyEvent& event) {
  try {
    return fn(event);
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), "key event handler");
    return false;
  }
}

int HardwareKeyboard::modifiers() const {
  int m = 0;
  for (const LogicalKey key : _state.logicalKeysPressed()) {
    if (key == LogicalKey::shiftLeft || key == LogicalKey::shiftRight) m |= kShiftModifier;
    if (key == LogicalKey::controlLeft || key == LogicalKey::controlRight) m |= kControlModifier;
    if (key == LogicalKey::altLeft || key == LogicalKey::altRight) m |= kAltModifier;
    if (key == LogicalKey::metaLeft || key == LogicalKey::metaRight) m |= kMetaModifier;
  }
  return m;
}

}  // namespace korvel::toolkit::ui
