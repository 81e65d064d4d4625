#pragma once

#include <chrono>

#include "lib/time/clock.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"

namespace korvel::toolkit::ui {

// How far a finger may wander before a tap stops being a tap and a drag starts, in
// logical pixels.
constexpr double kTouchSlop = 18.0;
// The same for a free pan (both axes), which must not win against an axis drag too early.
constexpr double kPanSlop = 2 * kTouchSlop;
// A mouse or a trackpad is precise: a drag starts after a pixel.
constexpr double kPrecisePointerHitSlop = 1.0;
constexpr double kPrecisePointerPanSlop = 2 * kPrecisePointerHitSlop;

// A drag ends in a fling when it was faster than this (logical pixels per second)...
constexpr double kMinFlingVelocity = 50.0;
// ...over at least this distance; fling velocities are capped at kMaxFlingVelocity.
constexpr double kMinFlingDistance = kTouchSlop;
constexpr double kMaxFlingVelocity = 8000.0;

// A press held this long shows its pressed state even before the arena decides.
constexpr time::Duration kPressTimeout = std::chrono::milliseconds(100);
// A press held this long is a long press.
constexpr time::Duration kLongPressTimeout = std::chrono::milliseconds(500);

constexpr double computeHitSlop(PointerDeviceKind kind) {
  return kind == PointerDeviceKind::mouse || kind == PointerDeviceKind::trackpad ? kPrecisePointerHitSlop
                                                                                 : kTouchSlop;
}
constexpr double computePanSlop(PointerDeviceKind kind) {
  return kind == PointerDeviceKind::mouse || kind == PointerDeviceKind::trackpad ? kPrecisePointerPanSlop : kPanSlop;
}

}  // namespace korvel::toolkit::ui
