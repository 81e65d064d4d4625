#include "platform/toolkit/ui/gestures/recognizers/gesture_recognizer.h"

#include <vector>

namespace korvel::toolkit::ui {

void GestureRecognizer::addPointer(const PointerEvent& down) {
  if (isPointerAllowed(down)) addAllowedPointer(down);
}

bool GestureRecognizer::isPointerAllowed(const PointerEvent& down) const {
  if (_supportedKind && down.kind != *_supportedKind) return false;
  return (down.buttons & kPrimaryButton) != 0;
}

OneSequenceGestureRecognizer::~OneSequenceGestureRecognizer() {
  // Not dispose(): a subclass is already gone here. Leave the arenas and the router.
  for (auto& [pointer, entry] : _entries) entry.resolve(GestureDisposition::rejected);
  for (auto& [pointer, route] : _routes) dispatcher().router().removeRoute(pointer, route);
}

void OneSequenceGestureRecognizer::dispose() {
  resolve(GestureDisposition::rejected);
  std::vector<PointerId> tracked;
  for (const auto& [pointer, route] : _routes) tracked.push_back(pointer);
  for (PointerId pointer : tracked) {
    auto it = _routes.find(pointer);
    if (it == _routes.end()) continue;
    dispatcher().router().removeRoute(pointer, it->second);
    _routes.erase(it);
  }
  GestureRecognizer::dispose();
}

void OneSequenceGestureRecognizer::addAllowedPointer(const PointerEvent& down) { startTrackingPointer(down.pointer); }

void OneSequenceGestureRecognizer::resolve(GestureDisposition disposition) {
  // Moved out first: resolving calls back into accept/reject, which may track anew.
  auto entries = std::move(_entries);
  _entries.clear();
  for (auto& [pointer, entry] : entries) entry.resolve(disposition);
}

void OneSequenceGestureRecognizer::resolvePointer(PointerId pointer, GestureDisposition disposition) {
  auto it = _entries.find(pointer);
  if (it == _entries.end()) return;
  const GestureArenaEntry entry = it->second;
  _entries.erase(it);
  entry.resolve(disposition);
}

void OneSequenceGestureRecognizer::startTrackingPointer(PointerId pointer) {
  if (_routes.count(pointer) != 0) return;
  _routes[pointer] = dispatcher().router().addRoute(pointer, [this](const PointerEvent& e) { handleEvent(e); });
  _entries[pointer] = dispatcher().arena().add(pointer, *this);
}

void OneSequenceGestureRecognizer::stopTrackingPointer(PointerId pointer) {
  auto it = _routes.find(pointer);
  if (it == _routes.end()) return;
  dispatcher().router().removeRoute(pointer, it->second);
  _routes.erase(it);
  if (_routes.empty()) didStopTrackingLastPointer(pointer);
}

void OneSequenceGestureRecognizer::stopTrackingIfPointerNoLongerDown(const PointerEvent& event) {
  if (event.endsContact()) stopTrackingPointer(event.pointer);
}

}  // namespace korvel::toolkit::ui
