#include "platform/toolkit/ui/rendering/scroll/render_viewport.h"

#include <algorithm>
#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/scroll/render_lazy_list.h"

namespace korvel::toolkit::ui {

RenderSingleChildViewport::RenderSingleChildViewport(AxisDirection axisDirection,
                                                     std::shared_ptr<ViewportOffset> offset, Clip clipBehavior)
    : _axisDirection(axisDirection), _offset(std::move(offset)), _clip(clipBehavior) {}

RenderSingleChildViewport::~RenderSingleChildViewport() { unlisten(); }

void RenderSingleChildViewport::setAxisDirection(AxisDirection direction) {
  if (direction == _axisDirection) return;
  _axisDirection = direction;
  markNeedsLayout();
}

void RenderSingleChildViewport::setOffset(std::shared_ptr<ViewportOffset> offset) {
  if (offset == _offset) return;
  unlisten();
  _offset = std::move(offset);
  if (attached()) listen();
  markNeedsLayout();
}

void RenderSingleChildViewport::setClipBehavior(Clip clip) {
  if (clip == _clip) return;
  _clip = clip;
  markNeedsPaint();
}

void RenderSingleChildViewport::listen() {
  if (_offset && !_listener) {
    _listener = _offset->addListener([this] {
      // A lazy list builds the rows of the new window at layout.
      if (lazyChild() != nullptr) markNeedsLayout();
      markNeedsPaint();
    });
  }
}

void RenderSingleChildViewport::unlisten() {
  if (_offset && _listener) _offset->removeListener(*_listener);
  _listener.reset();
}

void RenderSingleChildViewport::attach(PipelineOwner& owner) {
  RenderBoxWithChild::attach(owner);
  listen();
}

void RenderSingleChildViewport::detach() {
  unlisten();
  RenderBoxWithChild::detach();
}

BoxConstraints RenderSingleChildViewport::childConstraints(const BoxConstraints& constraints) const {
  return axis() == Axis::vertical ? constraints.widthConstraints() : constraints.heightConstraints();
}

Size RenderSingleChildViewport::computeDryLayout(const BoxConstraints& constraints) const {
  if (child() == nullptr) return constraints.smallest();
  return constraints.constrain(child()->getDryLayout(childConstraints(constraints)));
}

RenderLazyList* RenderSingleChildViewport::lazyChild(double* leading) const {
  // Only a list that runs forward: a reversed one is not anchored at pixels 0.
  if (_axisDirection != AxisDirection::down && _axisDirection != AxisDirection::right) return nullptr;
  // The list may sit inside a few single-child wrappers (the scroll view's padding); its
  // offset in the content is theirs added up, as of their last layout.
  double offset = 0;
  RenderObject* node = child();
  for (int depth = 0; node != nullptr && depth < 4; ++depth) {
    if (auto* lazy = dynamic_cast<RenderLazyList*>(node)) {
      if (leading != nullptr) *leading = offset;
      return lazy;
    }
    auto* wrapper = dynamic_cast<RenderBoxWithChild*>(node);
    if (wrapper == nullptr || wrapper->child() == nullptr) return nullptr;
    node = wrapper->child();
    if (const auto* data = dynamic_cast<const BoxParentData*>(node->parentData())) {
      offset += axis() == Axis::vertical ? data->offset.dy : data->offset.dx;
    }
  }
  return nullptr;
}

void RenderSingleChildViewport::performLayout() {
  Size childSize;
  double leading = 0;
  if (RenderLazyList* lazy = lazyChild(&leading)) {
    // The viewport will be as long as its constraints allow (or the list, when shorter).
    const double extent = axis() == Axis::vertical ? constraints().maxHeight : constraints().maxWidth;
    lazy->setWindow((_offset ? _offset->pixels() : 0.0) - leading, extent);
  }
  if (child() != nullptr) {
    child()->layout(childConstraints(constraints()), true);
    childSize = child()->size();
  }
  setSize(constraints().constrain(childSize));
  if (!_offset) return;
  const bool vertical = axis() == Axis::vertical;
  const double viewportExtent = vertical ? size().height : size().width;
  const double childExtent = vertical ? childSize.height : childSize.width;
  _offset->applyViewportDimension(viewportExtent);
  _offset->applyContentDimensions(0, std::max(0.0, childExtent - viewportExtent));
}

Offset RenderSingleChildViewport::paintOffset() const {
  const double pixels = _offset ? _offset->pixels() : 0.0;
  const Size childSize = child() != nullptr ? child()->size() : Size{};
  switch (_axisDirection) {
    case AxisDirection::down:
      return {0, -pixels};
    case AxisDirection::right:
      return {-pixels, 0};
    case AxisDirection::up:
      return {0, pixels - childSize.height + size().height};
    case AxisDirection::left:
      return {pixels - childSize.width + size().width, 0};
  }
  return {};
}

bool RenderSingleChildViewport::overflows() const {
  if (child() == nullptr) return false;
  const Offset at = paintOffset();
  const Size c = child()->size();
  return at.dx < 0 || at.dy < 0 || at.dx + c.width > size().width || at.dy + c.height > size().height;
}

void RenderSingleChildViewport::paint(PaintingContext& context, Offset offset) {
  if (child() == nullptr) return;
  const Offset at = paintOffset();
  auto painter = [this, at](PaintingContext& c, Offset o) { c.paintChild(*child(), o + at); };
  if (overflows() && _clip != Clip::none) {
    context.pushClipRect(offset, Rect::fromOffsetSize({}, size()), painter, _clip);
  } else {
    painter(context, offset);
  }
}

void RenderSingleChildViewport::applyPaintTransform(const RenderObject& child, Transform& transform) const {
  (void)child;
  const Offset at = paintOffset();
  transform = transform * Transform::translation(at.dx, at.dy);
}

std::optional<Rect> RenderSingleChildViewport::describeApproximatePaintClip(const RenderObject& child) const {
  (void)child;
  if (_clip == Clip::none || !overflows()) return std::nullopt;
  return Rect::fromOffsetSize({}, size());
}

bool RenderSingleChildViewport::hitTestChildren(BoxHitTestResult& result, Offset position) {
  if (child() == nullptr) return false;
  return result.addWithPaintOffset(paintOffset(), position,
                                   [this](BoxHitTestResult& r, Offset local) { return child()->hitTest(r, local); });
}

std::string RenderSingleChildViewport::debugDescribeProperties() const {
  std::ostringstream out;
  out << "pixels: " << (_offset ? _offset->pixels() : 0.0);
  return out.str();
}

}  // namespace korvel::toolkit::ui
