#pragma once

// KeyboardState: which keys are held, so that the stream of key events a view hands on is
// consistent whatever the platform sends.
//
//   KeyboardState keyboard;
//   if (auto e = keyboard.process(raw)) focus.handleKeyEvent(*e);
//   keyboard.isLogicalKeyPressed(LogicalKey::shiftLeft)
//   for (auto& e : keyboard.releaseAll(clock.now())) focus.handleKeyEvent(e);  // focus lost
//
// process():
//  - a down of a key already held becomes a repeat (a lost up, or auto-repeat reported as
//    downs);
//  - a repeat of a key not held becomes a down;
//  - an up of a key not held is dropped (its down went to another window);
//  - an up carries the logical key its down had, so a layout switch while the key is held
//    cannot leave a key pressed forever.
// Keys are matched by physical key when the event has one, else by logical key.

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "platform/toolkit/ui/services/key_event.h"

namespace korvel::toolkit::ui {

class KeyboardState {
 public:
  // The event to deliver, or none when it is to be dropped.
  std::optional<KeyEvent> process(KeyEvent event);
  // Synthesized ups for every key held (the window lost focus: their ups will not come).
  std::vector<KeyEvent> releaseAll(time::MonoTime at);

  bool isLogicalKeyPressed(LogicalKey key) const;
  bool isPhysicalKeyPressed(PhysicalKey key) const;
  std::set<LogicalKey> logicalKeysPressed() const;
  bool anyPressed() const { return !_pressed.empty(); }

 private:
  // A held key: by physical usage when known, else by logical id in the high range.
  using Slot = std::uint64_t;
  static Slot slotOf(const KeyEvent& event);

  std::map<Slot, KeyEvent> _pressed;  // the down event of each held key
};

}  // namespace korvel::toolkit::ui
