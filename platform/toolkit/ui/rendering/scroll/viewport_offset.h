#pragma once

// ViewportOffset: how far a viewport's content is scrolled, as the render tree sees it.
// The widgets layer's ScrollPosition implements it; a viewport reads pixels() while it
// paints and hit-tests, and after each layout reports what it measured:
//
//   offset->applyViewportDimension(size().height);
//   offset->applyContentDimensions(0, std::max(0.0, childHeight - size().height));
//
// A viewport listens (addListener) and repaints when pixels change.
// ViewportOffset::fixed(px) is a non-scrolling offset for tests and static views.

#include <memory>

#include "platform/toolkit/ui/animation/listener_list.h"

namespace korvel::toolkit::ui {

class ViewportOffset {
 public:
  using ListenerId = ListenerList<>::Id;

  virtual ~ViewportOffset() = default;

  // The scroll offset: how far the content's leading edge lies before the viewport's.
  virtual double pixels() const = 0;
  // The viewport's extent along its axis; answers whether the offset accepts it as is.
  virtual bool applyViewportDimension(double viewportDimension) = 0;
  // The range of scroll offsets the content allows; answers whether the offset accepts it
  // (false when it corrected its pixels, which then need another paint).
  virtual bool applyContentDimensions(double minScrollExtent, double maxScrollExtent) = 0;

  ListenerId addListener(std::function<void()> listener) { return _listeners.add(std::move(listener)); }
  void removeListener(ListenerId id) { _listeners.remove(id); }

  // An offset that never moves.
  static std::shared_ptr<ViewportOffset> fixed(double pixels);

 protected:
  void notifyListeners() const { _listeners.notify(); }

 private:
  ListenerList<> _listeners;
};

}  // namespace korvel::toolkit::ui
