#pragma once

// PointerDispatcher: where the back end's pointer events enter the gesture system of one
// view. It owns the view's pointer router, gesture arena and signal resolver, and the
// executor that recognizers' timers run on.
//
//   PointerDispatcher pointers(executor, [&](HitTestResult& r, Offset p) { root->hitTest(r, p); });
//   pointers.handlePointerEvent(PointerEvent::down(1, {10, 20}, clock.now()));
//
// For each event:
//  1. `delta` is filled in from the pointer's previous position (move, up, hover).
//  2. A down, hover or scroll event is hit-tested at its position; a down's result is kept
//     for the pointer, and its move, up and cancel events go to that same path.
//  3. The event goes to every target of the path, innermost first, in local coordinates.
//  4. The router hands it to the recognizers tracking the pointer; then a down closes the
//     pointer's arena, an up sweeps it, a cancel rejects everyone in it, and a scroll
//     event is given to the handler its signal resolver chose.
// An exception from a target goes to the unhandled-error handler; dispatch goes on. A
// down for a pointer already in contact (its up was lost) first cancels the old contact.
// Time stamps come from the back end, on the executor's clock.
//
// Recognizers keep a reference to their dispatcher: let them go (dispose) first.

#include <functional>
#include <map>

#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/ui/gestures/gesture_arena.h"
#include "platform/toolkit/ui/gestures/hit_test.h"
#include "platform/toolkit/ui/gestures/pointer_router.h"
#include "platform/toolkit/ui/gestures/pointer_signal_resolver.h"

namespace korvel::toolkit::ui {

class PointerDispatcher {
 public:
  using HitTester = std::function<void(HitTestResult& result, Offset position)>;

  explicit PointerDispatcher(async::Executor& executor, HitTester hitTester = nullptr);
  ~PointerDispatcher();
  PointerDispatcher(const PointerDispatcher&) = delete;
  PointerDispatcher& operator=(const PointerDispatcher&) = delete;

  void setHitTester(HitTester hitTester) { _hitTester = std::move(hitTester); }

  async::Executor& executor() const { return _executor; }
  PointerRouter& router() { return _router; }
  GestureArenaManager& arena() { return _arena; }
  PointerSignalResolver& signalResolver() { return _signals; }

  void handlePointerEvent(PointerEvent event);
  // Sends a cancel for every pointer in contact (the window lost the input).
  void cancelAllPointers(time::MonoTime at);
  std::size_t pointersInContact() const { return _downPaths.size(); }

 private:
  HitTestResult hitTest(Offset position) const;
  void dispatch(const PointerEvent& event, const HitTestResult& path);
  void settle(const PointerEvent& event);

  async::Executor& _executor;
  HitTester _hitTester;
  PointerRouter _router;
  GestureArenaManager _arena;
  PointerSignalResolver _signals;
  std::map<PointerId, HitTestResult> _downPaths;
  std::map<PointerId, Offset> _lastPositions;
};

}  // namespace korvel::toolkit::ui
