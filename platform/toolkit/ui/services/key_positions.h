#pragma once

// The one table of keyboard positions: for each key position, its HID usage, its Linux
// input (evdev) code, the logical key it produces on a US layout and its name. Key events
// (key_event.h) read it for names and usual positions; the Qt translation reads it to turn
// a native scan code into a physical key.

#include <cstdint>
#include <span>

#include "platform/toolkit/ui/services/key_event.h"

namespace korvel::toolkit::ui {

struct KeyPosition {
  PhysicalKey physical;
  // Linux input event code (X11 and Wayland scan codes are this plus 8); 0 when none.
  int evdevCode = 0;
  LogicalKey logical;
  const char* name = "";
};

std::span<const KeyPosition> keyPositions();

// Null when the table has no such position.
const KeyPosition* keyPositionForPhysical(PhysicalKey key);
const KeyPosition* keyPositionForEvdev(int evdevCode);
// The first position producing `key` (left modifiers come before right ones).
const KeyPosition* keyPositionForLogical(LogicalKey key);

}  // namespace korvel::toolkit::ui
