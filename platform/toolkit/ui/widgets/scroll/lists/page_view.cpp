#include "platform/toolkit/ui/widgets/scroll/lists/page_view.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/scroll/lists/list_view.h"
#include "platform/toolkit/ui/widgets/notification/notification.h"

namespace korvel::toolkit::ui {

std::shared_ptr<const Simulation> PageScrollPhysics::createBallisticSimulation(const ScrollMetrics& metrics,
                                                                               double velocity) const {
  if (metrics.outOfRange() || metrics.viewportDimension <= 0) {
    return ScrollPhysics::createBallisticSimulation(metrics, velocity);
  }
  double page = metrics.pixels / metrics.viewportDimension;
  if (velocity <= -minFlingVelocity) page = std::floor(page);
  else if (velocity >= minFlingVelocity) page = std::ceil(page);
  else page = std::round(page);
  const double target = std::clamp(page * metrics.viewportDimension, metrics.minScrollExtent, metrics.maxScrollExtent);
  if (target == metrics.pixels) return nullptr;
  return slide(metrics.pixels, target, slideSeconds);
}

int PageView::pageOf(const ScrollMetrics& metrics) {
  if (metrics.viewportDimension <= 0) return 0;
  return static_cast<int>(std::lround(metrics.pixels / metrics.viewportDimension));
}

namespace {

class PageViewState final : public State<PageView> {
 public:
  WidgetPtr build(BuildContext& context) override {
    (void)context;
    const auto& p = widget().props;
    auto physics = p.physics ? p.physics : std::make_shared<PageScrollPhysics>();
    const Axis axis = p.scrollDirection;
    auto controller = p.controller;
    const WidgetList pages = p.children;
    WidgetPtr list = LayoutBuilder::create(
        {.builder = [axis, controller, physics, pages](BuildContext&, const BoxConstraints& c) -> WidgetPtr {
          const double extent = axis == Axis::horizontal ? c.maxWidth : c.maxHeight;
          return ListView::create({.scrollDirection = axis,
                                   .controller = controller,
                                   .physics = physics,
                                   .itemExtent = extent,
                                   .children = pages});
        }});
    return NotificationListener<ScrollUpdateNotification>::create(
        {.onNotification =
             [this](ScrollUpdateNotification& n) {
               if (n.depth != 0) return false;
               const int page = PageView::pageOf(n.metrics);
               if (page != _page) {
                 _page = page;
                 if (widget().props.onPageChanged) widget().props.onPageChanged(page);
               }
               return false;
             },
         .child = std::move(list)});
  }

 private:
  int _page = 0;
};

}  // namespace

std::shared_ptr<StateBase> PageView::createState() const { return std::make_shared<PageViewState>(); }

}  // namespace korvel::toolkit::ui
