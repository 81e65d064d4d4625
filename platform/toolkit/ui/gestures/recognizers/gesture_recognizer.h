#pragma once

// The base of gesture recognizers. A view hands each pointer-down that hits it to its
// recognizers (addPointer); a recognizer that wants the pointer tracks it: it joins the
// pointer's arena and gets every later event of the pointer through the router, until it
// stops tracking. The arena decides which recognizer's gesture it is.
//
// Recognizers are used on the executor's thread, belong to the view that made them, and
// must be disposed (or destroyed) before their PointerDispatcher goes.

#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/toolkit/ui/gestures/gesture_arena.h"
#include "platform/toolkit/ui/gestures/pointer_dispatcher.h"

namespace korvel::toolkit::ui {

class GestureRecognizer : public GestureArenaMember {
 public:
  explicit GestureRecognizer(PointerDispatcher& dispatcher) : _dispatcher(dispatcher) {}
  ~GestureRecognizer() override = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  // Offers a pointer-down; taken when isPointerAllowed() agrees.
  void addPointer(const PointerEvent& down);
  // Only pointers of this kind when set (a mouse-only gesture).
  void setSupportedKind(std::optional<PointerDeviceKind> kind) { _supportedKind = kind; }
  // Leaves every arena and stops tracking. Subclasses that override call this too.
  virtual void dispose() {}

 protected:
  // By default: the supported kind, and the primary button.
  virtual bool isPointerAllowed(const PointerEvent& down) const;
  virtual void addAllowedPointer(const PointerEvent& down) = 0;

  PointerDispatcher& dispatcher() const { return _dispatcher; }

 private:
  PointerDispatcher& _dispatcher;
  std::optional<PointerDeviceKind> _supportedKind;
};

// A recognizer of one gesture at a time, over the pointers it tracks.
class OneSequenceGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  ~OneSequenceGestureRecognizer() override;

  void dispose() override;
  void acceptGesture(PointerId) override {}
  void rejectGesture(PointerId) override {}

 protected:
  void addAllowedPointer(const PointerEvent& down) override;
  // Every event of a tracked pointer, in the view's coordinates.
  virtual void handleEvent(const PointerEvent& event) = 0;
  // The last tracked pointer went.
  virtual void didStopTrackingLastPointer(PointerId pointer) = 0;

  // Declares the gesture won or lost in every arena it is in.
  virtual void resolve(GestureDisposition disposition);
  void resolvePointer(PointerId pointer, GestureDisposition disposition);

  void startTrackingPointer(PointerId pointer);
  void stopTrackingPointer(PointerId pointer);
  // Stops tracking a pointer whose contact ended with this event.
  void stopTrackingIfPointerNoLongerDown(const PointerEvent& event);
  bool isTracking(PointerId pointer) const { return _routes.count(pointer) != 0; }
  std::size_t trackedPointerCount() const { return _routes.size(); }

 private:
  std::map<PointerId, GestureArenaEntry> _entries;
  std::map<PointerId, PointerRouter::RouteId> _routes;
};

}  // namespace korvel::toolkit::ui
