#pragma once

// A fixture for recognizer tests: one view-sized target under every pointer that offers
// each pointer-down to the recognizers under test, a dispatcher on a virtual executor,
// and helpers that move a finger through virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "lib/time/virtual_clock.h"
#include "platform/toolkit/async/virtual_executor.h"
#include "platform/toolkit/ui/gestures/recognizers/gesture_recognizer.h"
#include "platform/toolkit/ui/gestures/hit_test.h"
#include "platform/toolkit/ui/gestures/pointer_dispatcher.h"

namespace korvel::toolkit::ui::testing {

using namespace std::chrono_literals;

class RecognizerTarget final : public HitTestTarget {
 public:
  void handleEvent(const PointerEvent& event, const HitTestEntry&) override {
    if (!event.isDown()) return;
    for (auto* recognizer : recognizers) recognizer->addPointer(event);
  }
  std::vector<GestureRecognizer*> recognizers;
};

class GestureTest : public ::testing::Test {
 protected:
  void down(Offset at, PointerId pointer = 1, PointerDeviceKind kind = PointerDeviceKind::touch) {
    _position[pointer] = at;
    dispatcher.handlePointerEvent(PointerEvent::down(pointer, at, clock.now(), kind));
  }
  void moveTo(Offset at, PointerId pointer = 1) {
    _position[pointer] = at;
    dispatcher.handlePointerEvent(PointerEvent::move(pointer, at, clock.now()));
  }
  // `steps` moves of total/steps each, `every` apart in virtual time.
  void moveBy(Offset total, int steps, time::Duration every, PointerId pointer = 1) {
    const Offset start = _position[pointer];
    for (int i = 1; i <= steps; ++i) {
      executor.advance(every);
      moveTo(start + total * (static_cast<double>(i) / steps), pointer);
    }
  }
  void up(PointerId pointer = 1) { dispatcher.handlePointerEvent(PointerEvent::up(pointer, _position[pointer], clock.now())); }
  void cancel(PointerId pointer = 1) {
    dispatcher.handlePointerEvent(PointerEvent::cancel(pointer, _position[pointer], clock.now()));
  }
  void wait(time::Duration d) { executor.advance(d); }

  time::VirtualClock clock;
  async::VirtualExecutor executor{clock};
  std::shared_ptr<RecognizerTarget> target = std::make_shared<RecognizerTarget>();
  PointerDispatcher dispatcher{executor, [this](HitTestResult& result, Offset) { result.add(HitTestEntry(target)); }};
  std::vector<std::string> log;

 private:
  std::map<PointerId, Offset> _position;
};

}  // namespace korvel::toolkit::ui::testing
