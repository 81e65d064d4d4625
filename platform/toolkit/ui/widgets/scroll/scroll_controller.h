#pragma once

// ScrollController: the handle a page keeps to read and move a Scrollable.
//
//   auto controller = std::make_shared<ScrollController>();
//   ListView::create({.controller = controller, .children = rows});
//   if (controller->hasClients()) controller->jumpTo(0);
//   controller->animateTo(480, 300ms, Curves::easeOut);   // Future<void>: the run ended
//   controller->offset();                                  // pixels of the one position
//   controller->addListener([&] { onScrolled(controller->offset()); });
//
// Each Scrollable using the controller attaches its ScrollPosition while mounted
// (positions()); position() and offset() need exactly one and throw std::logic_error
// otherwise; jumpTo and animateTo move every attached position (animateTo's future
// completes when all runs have ended). With no clients, offset() answers
// initialScrollOffset, where a newly attached position starts. Subclasses make their own
// positions (createScrollPosition), as a draggable sheet does for its inner list.
//
// The controller belongs to whoever made it and must outlive the scrollables using it
// only as long as they are mounted (shared ownership makes that natural).

#include <memory>
#include <vector>

#include "platform/toolkit/ui/animation/curves/curves.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_position.h"

namespace korvel::toolkit::ui {

class ScrollController {
 public:
  using ListenerId = ListenerList<>::Id;

  explicit ScrollController(double initialScrollOffset = 0.0) : _initialScrollOffset(initialScrollOffset) {}
  virtual ~ScrollController();
  ScrollController(const ScrollController&) = delete;
  ScrollController& operator=(const ScrollController&) = delete;

  double initialScrollOffset() const { return _initialScrollOffset; }
  bool hasClients() const { return !_positions.empty(); }
  const std::vector<std::shared_ptr<ScrollPosition>>& positions() const { return _positions; }
  ScrollPosition& position() const;
  double offset() const;

  void jumpTo(double value);
  async::Future<void> animateTo(double value, Duration duration, CurvePtr curve = Curves::easeInOut);

  // Called with every pixels change of an attached position.
  ListenerId addListener(std::function<void()> listener) { return _listeners.add(std::move(listener)); }
  void removeListener(ListenerId id) { _listeners.remove(id); }

  // ---- used by Scrollable ----
  virtual std::shared_ptr<ScrollPosition> createScrollPosition(ScrollContext& context,
                                                               std::shared_ptr<const ScrollPhysics> physics,
                                                               const ScrollPosition* oldPosition);
  void attach(std::shared_ptr<ScrollPosition> position);
  void detach(ScrollPosition& position);

 private:
  double _initialScrollOffset;
  std::vector<std::shared_ptr<ScrollPosition>> _positions;
  std::vector<ViewportOffset::ListenerId> _positionListeners;
  ListenerList<> _listeners;
};

}  // namespace korvel::toolkit::ui
