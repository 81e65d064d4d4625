#include "platform/toolkit/ui/gestures/pointer_dispatcher.h"

#include <exception>
#include <vector>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

PointerDispatcher::PointerDispatcher(async::Executor& executor, HitTester hitTester)
    : _executor(executor), _hitTester(std::move(hitTester)) {}

PointerDispatcher::~PointerDispatcher() = default;

HitTestResult PointerDispatcher::hitTest(Offset position) const {
  HitTestResult result;
  if (_hitTester) _hitTester(result, position);
  return result;
}

void PointerDispatcher::handlePointerEvent(PointerEvent event) {
  // A second down for a pointer still in contact means its up was lost: end the old
  // gesture first, so that its arena and path do not mix with the new one.
  if (event.isDown() && _downPaths.count(event.pointer) != 0) {
    auto last = _lastPositions.find(event.pointer);
    handlePointerEvent(PointerEvent::cancel(event.pointer, last != _lastPositions.end() ? last->second : event.position,
                                            event.timeStamp, event.kind));
  }
  // 1. Movement since the pointer's previous event.
  if (auto last = _lastPositions.find(event.pointer);
      last != _lastPositions.end() && (event.isMove() || event.isUp() || event.type == PointerEventType::hover)) {
    event.delta = event.position - last->second;
  }
  event.localDelta = event.delta;
  event.localPosition = event.position;
  if (event.endsContact()) {
    _lastPositions.erase(event.pointer);
  } else {
    _lastPositions[event.pointer] = event.position;
  }

  // Default wins in the arena wait until the whole event has been handled.
  GestureArenaManager::Batch batch(_arena);

  // 2-3. The path: a fresh hit test, or the one of the pointer's down.
  switch (event.type) {
    case PointerEventType::down: {
      auto [it, inserted] = _downPaths.insert_or_assign(event.pointer, hitTest(event.position));
      dispatch(event, it->second);
      break;
    }
    case PointerEventType::hover:
    case PointerEventType::scroll:
      dispatch(event, hitTest(event.position));
      break;
    case PointerEventType::move:
    case PointerEventType::up:
    case PointerEventType::cancel: {
      auto it = _downPaths.find(event.pointer);
      if (it != _downPaths.end()) {
        const HitTestResult path = it->second;  // a target may end the pointer while it runs
        if (event.endsContact()) _downPaths.erase(it);
        dispatch(event, path);
      }
      break;
    }
  }

  // 4. Recognizers and the arena.
  settle(event);
}

void PointerDispatcher::dispatch(const PointerEvent& event, const HitTestResult& path) {
  for (const HitTestEntry& entry : path.path()) {
    auto target = entry.target();
    if (!target) continue;
    try {
      target->handleEvent(event.transformed(entry.transform()), entry);
    } catch (...) {
      async::reportUnhandledError(std::current_exception(), "pointer event handler");
    }
  }
}

void PointerDispatcher::settle(const PointerEvent& event) {
  _router.route(event);
  switch (event.type) {
    case PointerEventType::down:
      _arena.close(event.pointer);
      break;
    case PointerEventType::up:
      _arena.sweep(event.pointer);
      break;
    case PointerEventType::cancel:
      _arena.reject(event.pointer);
      break;
    case PointerEventType::scroll:
      _signals.resolve(event);
      break;
    case PointerEventType::move:
    case PointerEventType::hover:
      break;
  }
}

void PointerDispatcher::cancelAllPointers(time::MonoTime at) {
  std::vector<std::pair<PointerId, Offset>> inContact;
  for (const auto& [pointer, path] : _downPaths) {
    auto last = _lastPositions.find(pointer);
    inContact.emplace_back(pointer, last != _lastPositions.end() ? last->second : Offset());
  }
  for (const auto& [pointer, position] : inContact) handlePointerEvent(PointerEvent::cancel(pointer, position, at));
}

}  // namespace korvel::toolkit::ui
