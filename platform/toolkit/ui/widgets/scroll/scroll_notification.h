#pragma once

// The scroll notifications a Scrollable sends up the tree while it moves:
//
//   ScrollStartNotification       a drag, fling or animation began moving it
//   ScrollUpdateNotification      pixels changed (scrollDelta; dragDetails while dragged)
//   OverscrollNotification        a move was refused at an edge (overscroll, velocity)
//   ScrollEndNotification         it came to rest
//   UserScrollNotification        the user's scroll direction (forward, reverse, idle)
//
//   NotificationListener<ScrollNotification>::create({
//       .onNotification = [&](ScrollNotification& n) {
//         if (n.depth == 0 && n.metrics.extentBefore() > 0) showShadow();
//         return false;
//       },
//       .child = list});
//
// depth counts the Scrollables between the one that sent it and the listener: 0 for the
// listener's own nearest scrollable, 1 for a list nested inside it, ...

#include <optional>

#include "platform/toolkit/ui/gestures/recognizers/drag_details.h"
#include "platform/toolkit/ui/widgets/notification/notification.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_metrics.h"

namespace korvel::toolkit::ui {

// Widgets that count as a scroll boundary for ScrollNotification::depth.
class ScrollNotificationBoundary {
 public:
  virtual ~ScrollNotificationBoundary() = default;
};

class ScrollNotification : public Notification {
 public:
  ScrollNotification(ScrollMetrics metrics, BuildContext* context) : metrics(metrics), context(context) {}

  ScrollMetrics metrics;
  // The Scrollable's context (valid only while the notification is handled).
  BuildContext* context = nullptr;
  int depth = 0;

 protected:
  void visitAncestor(Element& ancestor) override;
};

class ScrollStartNotification final : public ScrollNotification {
 public:
  using ScrollNotification::ScrollNotification;
  std::optional<DragStartDetails> dragDetails;
};

class ScrollUpdateNotification final : public ScrollNotification {
 public:
  ScrollUpdateNotification(ScrollMetrics metrics, BuildContext* context, double scrollDelta)
      : ScrollNotification(metrics, context), scrollDelta(scrollDelta) {}
  // The change of pixels.
  double scrollDelta = 0;
  std::optional<DragUpdateDetails> dragDetails;
};

class OverscrollNotification final : public ScrollNotification {
 public:
  OverscrollNotification(ScrollMetrics metrics, BuildContext* context, double overscroll, double velocity)
      : ScrollNotification(metrics, context), overscroll(overscroll), velocity(velocity) {}
  // The part of the move that was refused (positive: past the end).
  double overscroll = 0;
  // Pixels per second, for a ballistic move (0 for a drag).
  double velocity = 0;
};

class ScrollEndNotification final : public ScrollNotification {
 public:
  using ScrollNotification::ScrollNotification;
  std::optional<DragEndDetails> dragDetails;
};

// forward: towards larger pixels (content moves up for a vertical list).
enum class ScrollDirection { idle, forward, reverse };

class UserScrollNotification final : public ScrollNotification {
 public:
  UserScrollNotification(ScrollMetrics metrics, BuildContext* context, ScrollDirection direction)
      : ScrollNotification(metrics, context), direction(direction) {}
  ScrollDirection direction = ScrollDirection::idle;
};

}  // namespace korvel::toolkit::ui
