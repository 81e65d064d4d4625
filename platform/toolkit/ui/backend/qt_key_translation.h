#pragma once

// From Qt's key events to the framework's (key_event.h).
//
//   if (auto e = translateQtKeyEvent(*qtEvent, executor.now())) keyboard.process(*e) ...
//
// - type: a press is a down, an auto-repeated press a repeat, a release an up; the
//   releases Qt reports between auto-repeats are dropped (the key is still held).
// - logical key: from Qt's key code, with the keypad modifier choosing numpad keys
//   (Qt's Key_Enter is the keypad's Enter, Key_Return the main one); Backtab is Tab (shift
//   is in the modifiers); the side of a modifier key comes from its scan code. A key Qt
//   does not name takes the character it types, else the key at its scan code.
// - physical key: from the native scan code, which on Linux (X11, Wayland) is the evdev
//   code plus 8; the offscreen platform and synthesized events have none, and then the
//   logical key's usual US position stands in.
// - character: the typed text, without control characters; none for ups.
// An event that names no key at all answers none.

#include <optional>

#include <QKeyEvent>

#include "platform/toolkit/ui/services/key_event.h"

namespace korvel::toolkit::ui {

std::optional<KeyEvent> translateQtKeyEvent(const QKeyEvent& event, time::MonoTime at);

// The pieces, for code that sees keys another way (input method key events).
LogicalKey logicalKeyForQtKey(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode = 0);
PhysicalKey physicalKeyForNativeScanCode(quint32 nativeScanCode);
int modifiersFromQt(Qt::KeyboardModifiers modifiers);

}  // namespace korvel::toolkit::ui
