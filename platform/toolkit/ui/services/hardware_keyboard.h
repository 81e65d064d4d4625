#pragma once

// HardwareKeyboard: the keyboard of one view as the framework sees it (keys held,
// modifiers) and the first stop of every key event the back end delivers.
//
//   HardwareKeyboard keyboard;
//   auto id = keyboard.addHandler([](const KeyEvent& e) { count(e); return false; });
//   keyboard.setFallbackHandler([&](const KeyEvent& e) { return focusChain(e); });
//   bool handled = keyboard.handleKeyEvent(event);      // from the back end
//   keyboard.isShiftPressed();  keyboard.isLogicalKeyPressed(LogicalKey::enter);
//   keyboard.releaseAll(now);   // the window lost the keyboard: synthesized releases
//
// handleKeyEvent makes the stream consistent first (KeyboardState: a release of a key not
// held is dropped, a second press of a held key is a repeat), then calls every handler in
// the order added: all of them, since one that answers true does not hide the event from
// the next (an observer such as a diagnostics counter sees every key). When none answered
// true the fallback handler runs (the focus system). The answer is whether anyone handled
// the event; the back end passes unhandled keys on to the platform.
//
// A handler removed during a pass is not called afterwards in it; one added waits for the
// next event. An exception escaping a handler goes to the unhandled-error handler and the
// pass goes on.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/toolkit/ui/services/key_event.h"
#include "platform/toolkit/ui/services/keyboard_state.h"

namespace korvel::toolkit::ui {

class HardwareKeyboard {
 public:
  using Handler = std::function<bool(const KeyEvent& event)>;
  using HandlerId = std::uint64_t;

  HardwareKeyboard();
  ~HardwareKeyboard();
  HardwareKeyboard(const HardwareKeyboard&) = delete;
  HardwareKeyboard& operator=(const HardwareKeyboard&) = delete;

  HandlerId addHandler(Handler handler);
  // Unknown or already removed ids are ignored.
  void removeHandler(HandlerId id);
  // Asked when no handler handled an event; one at a time (an empty one removes it).
  void setFallbackHandler(Handler handler) { _fallback = std::move(handler); }

  // See above. Answers whether a handler or the fallback handled the event; a dropped
  // event (a release of a key not held) is not handled.
  bool handleKeyEvent(const KeyEvent& event);
  // Sends a synthesized release for every key still held (the window lost the keyboard,
  // so the real releases will never come).
  void releaseAll(time::MonoTime at);

  std::set<LogicalKey> logicalKeysPressed() const { return _state.logicalKeysPressed(); }
  bool isLogicalKeyPressed(LogicalKey key) const { return _state.isLogicalKeyPressed(key); }
  bool isPhysicalKeyPressed(PhysicalKey key) const { return _state.isPhysicalKeyPressed(key); }
  bool anyPressed() const { return _state.anyPressed(); }

  // The modifier keys held, as KeyEvent::modifiers bits (kShiftModifier, ...).
  int modifiers() const;
  bool isShiftPressed() const { return (modifiers() & kShiftModifier) != 0; }
  bool isControlPressed() const { return (modifiers() & kControlModifier) != 0; }
  bool isAltPressed() const { return (modifiers() & kAltModifier) != 0; }
  bool isMetaPressed() const { return (modifiers() & kMetaModifier) != 0; }

 private:
  struct Entry {
    HandlerId id;
    Handler fn;
    bool removed = false;
  };

  // Runs the handlers for an event the state has already taken in.
  bool dispatch(const KeyEvent& event);
  static bool callGuarded(const Handler& fn, const KeyEvent& event);

  KeyboardState _state;
  std::vector<std::shared_ptr<Entry>> _handlers;
  Handler _fallback;
  HandlerId _nextId = 1;
};

}  // namespace korvel::toolkit::ui
