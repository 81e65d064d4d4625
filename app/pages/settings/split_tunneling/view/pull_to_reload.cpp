#include "app/pages/settings/split_tunneling/view/pull_to_reload.h"

#include <memory>
#include <utility>

#include "platform/toolkit/ui/widgets/notification/notification.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_notification.h"
#include "platform/toolkit/ui/widgets/scroll/scroll_physics.h"
#include "platform/toolkit/ui/widgets/scroll/single_child_scroll_view.h"

namespace korvel::app {

namespace ui = toolkit::ui;

namespace {

// Takes drags also when the content fits, so that a short page can be pulled too.
class AlwaysDraggable final : public ui::ScrollPhysics {
 public:
  bool shouldAcceptUserOffset(const ui::ScrollMetrics&) const override { return true; }
};

// How far the current drag pulled past the top.
struct Pull {
  double distance = 0;
};

}  // namespace

ui::WidgetPtr pullToReload(PullToReloadOptions options) {
  auto pull = std::make_shared<Pull>();
  std::function<void()> onReload = std::move(options.onReload);
  return ui::NotificationListener<ui::ScrollNotification>::create(
      {.key = std::move(options.key),
       .onNotification =
           [pull, onReload](ui::ScrollNotification& notification) {
             if (notification.depth != 0) return false;
             if (auto* start = dynamic_cast<ui::ScrollStartNotification*>(&notification)) {
               if (start->dragDetails) pull->distance = 0;
             } else if (auto* over = dynamic_cast<ui::OverscrollNotification*>(&notification)) {
               if (over->overscroll < 0 && over->velocity == 0) pull->distance -= over->overscroll;
             } else if (dynamic_cast<ui::ScrollEndNotification*>(&notification) != nullptr) {
               const bool pulled = pull->distance >= kPullDistance;
               pull->distance = 0;
               if (pulled && onReload) onReload();
             }
             return false;
           },
       .child = ui::SingleChildScrollView::create({.padding = options.padding,
                                                   .physics = std::make_shared<AlwaysDraggable>(),
                                                   .child = std::move(options.child)})});
}

}  // namespace korvel::app
