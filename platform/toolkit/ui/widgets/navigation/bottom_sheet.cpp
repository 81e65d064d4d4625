#include "platform/toolkit/ui/widgets/navigation/bottom_sheet.h"

#include <algorithm>

#include "platform/toolkit/ui/widgets/layout/single_child/align.h"
#include "platform/toolkit/ui/widgets/layout/single_child/constrained_box.h"
#include "platform/toolkit/ui/widgets/layout/single_child/container.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flex.h"
#include "platform/toolkit/ui/widgets/layout/multi_child/flexible.h"
#include "platform/toolkit/ui/widgets/input/gesture_detector.h"
#include "platform/toolkit/ui/widgets/builders/layout_builder.h"
#include "platform/toolkit/ui/widgets/navigation/navigator.h"
#include "platform/toolkit/ui/widgets/semantics/semantics.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

namespace {

struct SheetBodyProps {
  KeyRef key;
  std::weak_ptr<Route> route;
  WidgetPtr child;
};

// The sheet's surface; moves the route's animation while it is dragged.
class SheetBody final : public PropsWidget<SheetBody, StatefulWidget, SheetBodyProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<StateBase> createState() const override;
};

class SheetBodyState final : public State<SheetBody> {
 public:
  WidgetPtr build(BuildContext& context) override {
    (void)context;
    auto route = this->route();
    if (!route) return widget().props.child;
    const ModalBottomSheetOptions& o = route->sheetOptions();
    WidgetList children;
    if (o.showDragHandle) {
      children.push_back(Center::create({.child = Container::create(
          {.margin = EdgeInsets::symmetric({.vertical = 12}),
           .child = SizedBox::create(
               {.width = 32,
                .height = 4,
                .child = Container::create({.decoration = BoxDecoration{.color = Color(0x66000000),
                                                                        .borderRadius = BorderRadius::circular(2)}})})})}));
    }
    // The sheet is a route of its own for readers; its parts stay separate nodes.
    children.push_back(Flexible::create({.child = Semantics::create({.container = true,
                                                                      .explicitChildNodes = true,
                                                                      .scopesRoute = true,
                                                                      .child = widget().props.child})}));
    WidgetPtr surface = Container::create(
        {.decoration = BoxDecoration{.color = o.backgroundColor,
                                     .borderRadius = BorderRadius::only({.topLeft = Radius::circular(o.topCornerRadius),
                                                                         .topRight = Radius::circular(o.topCornerRadius)})},
         .clipBehavior = Clip::antiAlias,
         .child = Column::create({.mainAxisSize = MainAxisSize::min,
                                 .crossAxisAlignment = CrossAxisAlignment::stretch,
                                 .children = std::move(children)})});
    // Only the surface moves: the drag detector stays put around it, so the drag's
    // positions (and its velocity) are not shifted by the sheet following the finger.
    surface = AnimationBuilder::create({.animation = route->animation(),
                                        .builder = [](BuildContext&, double t, const WidgetPtr& child) -> WidgetPtr {
                                          return FractionalTranslation::create(
                                              {.translation = {0, 1 - std::clamp(t, 0.0, 1.0)}, .child = child});
                                        },
                                        .child = surface});
    if (!o.enableDrag) return surface;
    return GestureDetector::create({.onVerticalDragUpdate = [this](const DragUpdateDetails& d) { dragged(d); },
                                    .onVerticalDragEnd = [this](const DragEndDetails& d) { released(d); },
                                    .behavior = HitTestBehavior::opaque,
                                    .child = surface});
  }

 private:
  std::shared_ptr<ModalBottomSheetRoute> route() const {
    return std::static_pointer_cast<ModalBottomSheetRoute>(widget().props.route.lock());
  }
  double height() const {
    auto size = context().size();
    return size && size->height > 0 ? size->height : 1.0;
  }
  void dragged(const DragUpdateDetails& d) {
    auto route = this->route();
    if (!route || route->isExiting() || route->controller() == nullptr) return;
    AnimationController& c = *route->controller();
    c.setValue(c.value() - d.primaryDelta.value_or(0) / height());
  }
  void released(const DragEndDetails& d) {
    auto route = this->route();
    if (!route || route->isExiting() || route->controller() == nullptr) return;
    AnimationController& c = *route->controller();
    const double velocity = d.primaryVelocity.value_or(0);
    const bool dismiss = velocity > ModalBottomSheetRoute::kMinFlingVelocity ||
                         (velocity >= -ModalBottomSheetRoute::kMinFlingVelocity &&
                          c.value() < ModalBottomSheetRoute::kCloseProgressThreshold);
    if (dismiss && route->isCurrent() && route->navigator()->maybePop()) return;
    c.forward().ignore();
  }
};

std::shared_ptr<StateBase> SheetBody::createState() const { return std::make_shared<SheetBodyState>(); }

}  // namespace

ModalBottomSheetRoute::ModalBottomSheetRoute(ModalBottomSheetOptions options)
    : ModalRoute(options.settings, ModalRouteOptions{.transitionDuration = options.transitionDuration,
                                                     .reverseTransitionDuration = options.reverseTransitionDuration,
                                                     .opaque = false,
                                                     .barrierDismissible = options.isDismissible,
                                                     .barrierColor = options.barrierColor,
                                                     .barrierBlurSigma = options.barrierBlurSigma}),
      _sheet(std::move(options)) {}

WidgetPtr ModalBottomSheetRoute::buildPage(BuildContext& context) {
  WidgetPtr content = _sheet.builder ? _sheet.builder(context) : nullptr;
  std::weak_ptr<Route> weak = weak_from_this();
  const double maxWidth = _sheet.maxWidth;
  const bool fullHeight = _sheet.isScrollControlled;
  return LayoutBuilder::create({.builder = [=](BuildContext&, const BoxConstraints& constraints) -> WidgetPtr {
    const double maxHeight = fullHeight ? constraints.maxHeight : constraints.maxHeight * kDefaultMaxHeightFraction;
    return Align::create(
        {.alignment = Alignment::bottomCenter,
         .child = ConstrainedBox::create(
             {.constraints = BoxConstraints{.maxWidth = maxWidth, .maxHeight = maxHeight},
              .child = SheetBody::create({.route = weak, .child = content})})});
  }});
}

async::Future<std::any> showModalBottomSheet(BuildContext& context, ModalBottomSheetOptions options) {
  NavigatorState& navigator = Navigator::of(context, options.useRootNavigator);
  return navigator.push(std::make_shared<ModalBottomSheetRoute>(std::move(options)));
}

}  // namespace korvel::toolkit::ui
