#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet.h"

#include <algorithm>
#include <cmath>

#include "platform/toolkit/ui/widgets/scroll/draggable_sheet/draggable_scrollable_sheet_render.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {
namespace {

// The list's position inside a sheet: user moves go to the sheet first while it can
// grow (moving up) or, with the list at its top, shrink (moving down).
class SheetScrollPosition final : public ScrollPosition {
  static constexpr double kEpsilon = 1e-9;

 public:
  SheetScrollPosition(ScrollContext& context, std::shared_ptr<const ScrollPhysics> physics, double initialPixels,
                      std::shared_ptr<SheetExtent> extent)
      : ScrollPosition(context, std::move(physics), initialPixels), _extent(std::move(extent)) {}

  void applyUserOffset(double delta, const std::optional<DragUpdateDetails>& details) override {
    if (delta == 0.0 || !physics().shouldAcceptUserOffset(metrics())) return;
    sendUserDirection(delta > 0 ? ScrollDirection::forward : ScrollDirection::reverse);
    if (delta > 0) {
      // Up: the sheet grows first; what it cannot take (at its top) scrolls the list.
      delta -= _extent->addPixelDelta(delta);
      if (delta > kEpsilon) ScrollPosition::applyUserOffset(delta, details);
      return;
    }
    // Down: the list scrolls back to its top first; the rest shrinks the sheet.
    const double listPart = std::max(delta, minScrollExtent() - pixels());
    if (listPart < -kEpsilon) ScrollPosition::applyUserOffset(listPart, details);
    const double rest = delta - std::min(listPart, 0.0);
    if (rest < -kEpsilon) _extent->addPixelDelta(rest);
  }

  void goBallistic(double velocity) override {
    const bool listShouldScroll = pixels() > minScrollExtent();
    const bool listFling = (velocity == 0 && !_extent->settings().snap) || (velocity < 0 && listShouldScroll) ||
                           (velocity > 0 && _extent->isAtMax());
    if (listFling) {
      ScrollPosition::goBallistic(velocity);
      return;
    }
    goIdle();
    _extent->settle(velocity);
  }

 private:
  std::shared_ptr<SheetExtent> _extent;
};

class SheetScrollController final : public ScrollController {
 public:
  explicit SheetScrollController(std::shared_ptr<SheetExtent> extent) : _extent(std::move(extent)) {}

  std::shared_ptr<ScrollPosition> createScrollPosition(ScrollContext& context,
                                                       std::shared_ptr<const ScrollPhysics> physics,
                                                       const ScrollPosition* oldPosition) override {
    const double initial = oldPosition != nullptr ? oldPosition->pixels() : initialScrollOffset();
    return std::make_shared<SheetScrollPosition>(context, std::move(physics), initial, _extent);
  }

 private:
  std::shared_ptr<SheetExtent> _extent;
};

struct SheetBoxProps {
  KeyRef key;
  std::shared_ptr<SheetExtent> extent;
  bool expand = true;
  WidgetPtr child;
};

class SheetBox final : public PropsWidget<SheetBox, SingleChildRenderObjectWidget, SheetBoxProps> {
 public:
  using PropsWidget::PropsWidget;
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext&) const override {
    return std::make_shared<RenderSheetBox>(props.extent, props.expand);
  }
  void updateRenderObject(BuildContext&, RenderObject& renderObject) const override {
    auto& box = static_cast<RenderSheetBox&>(renderObject);
    box.setExtent(props.extent);
    box.setExpand(props.expand);
  }
};

}  // namespace

std::shared_ptr<StateBase> DraggableScrollableSheet::createState() const {
  return std::make_shared<DraggableScrollableSheetState>();
}

SheetExtentSettings DraggableScrollableSheetState::settings() const {
  const auto& p = widget().props;
  return {.minSize = p.minChildSize,
          .maxSize = p.maxChildSize,
          .initialSize = p.initialChildSize,
          .snap = p.snap,
          .snapSizes = p.snapSizes,
          .snapFlingVelocity = p.snapFlingVelocity,
          .snapDuration = p.snapAnimationDuration};
}

void DraggableScrollableSheetState::initState() {
  TickerProviderState::initState();
  _extent = std::make_shared<SheetExtent>(*this, settings());
  _scrollController = std::make_shared<SheetScrollController>(_extent);
  if (widget().props.controller) widget().props.controller->attach(_extent);
}

void DraggableScrollableSheetState::didUpdateWidget(const DraggableScrollableSheet& oldWidget) {
  _extent->setSettings(settings());
  if (oldWidget.props.controller != widget().props.controller) {
    if (oldWidget.props.controller) oldWidget.props.controller->detach(*_extent);
    if (widget().props.controller) widget().props.controller->attach(_extent);
  }
}

void DraggableScrollableSheetState::dispose() {
  if (widget().props.controller) widget().props.controller->detach(*_extent);
  _extent->dispose();
  TickerProviderState::dispose();
}

WidgetPtr DraggableScrollableSheetState::build(BuildContext& context) {
  const auto& p = widget().props;
  WidgetPtr content = p.builder ? p.builder(context, _scrollController) : nullptr;
  return SheetBox::create({.extent = _extent, .expand = p.expand, .child = std::move(content)});
}

}  // namespace korvel::toolkit::ui
