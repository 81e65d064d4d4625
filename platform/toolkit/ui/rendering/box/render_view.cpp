#include "platform/toolkit/ui/rendering/box/render_view.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/pipeline_owner.h"

namespace korvel::toolkit::ui {

RenderView::RenderView(ViewConfiguration configuration) : _configuration(configuration) {}

RenderView::~RenderView() {
  if (_child) dropChild(*_child);
}

void RenderView::setConfiguration(ViewConfiguration configuration) {
  if (configuration == _configuration) return;
  _configuration = configuration;
  markNeedsLayout();
}

void RenderView::setChild(std::shared_ptr<RenderBox> child) {
  if (_child == child) return;
  if (child) checkCanAdopt(*child);
  if (_child) dropChild(*_child);
  _child = std::move(child);
  if (_child) adoptChild(*_child);
}

void RenderView::setChildRenderObject(std::shared_ptr<RenderObject> child) {
  if (!child) {
    setChild(nullptr);
    return;
  }
  auto box = std::dynamic_pointer_cast<RenderBox>(child);
  if (!box) throw std::logic_error("RenderView takes a box child, not " + child->debugName());
  setChild(std::move(box));
}

void RenderView::visitChildren(const std::function<void(RenderObject&)>& fn) const {
  if (_child) fn(*_child);
}

void RenderView::setupParentData(RenderObject& child) {
  if (!child.parentDataAs<BoxParentData>()) child.setParentData(std::make_unique<BoxParentData>());
}

void RenderView::attach(PipelineOwner& owner) {
  RenderObject::attach(owner);
  // The root is its own relayout boundary; nobody above lays it out.
  if (relayoutBoundary() == nullptr) scheduleInitialLayout();
}

void RenderView::performLayout() {
  if (_child) _child->layout(BoxConstraints::tight(_configuration.size));
}

bool RenderView::hitTest(BoxHitTestResult& result, Offset position) {
  if (_child) _child->hitTest(result, position);
  result.add(*this);
  return true;
}

bool RenderView::hitTest(HitTestResult& result, Offset position) {
  BoxHitTestResult boxes(result);
  return hitTest(boxes, position);
}

void RenderView::paint(PaintingContext& context, Offset offset) {
  if (_child) context.paintChild(*_child, offset);
}

void RenderView::paintFrame(Canvas& canvas, std::optional<Color> background) {
  if (background) canvas.drawColor(*background, BlendMode::src);
  PaintingContext context(canvas);
  context.paintChild(*this, {});
}

QImage RenderView::paintToImage(std::optional<Color> background) {
  const double dpr = _configuration.devicePixelRatio > 0 ? _configuration.devicePixelRatio : 1.0;
  const int width = std::max(1, int(std::ceil(_configuration.size.width * dpr)));
  const int height = std::max(1, int(std::ceil(_configuration.size.height * dpr)));
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  image.setDevicePixelRatio(dpr);
  {
    Canvas canvas(image);
    paintFrame(canvas, background);
    canvas.finish();
  }
  return image;
}

std::string RenderView::debugDescribeProperties() const {
  std::ostringstream out;
  out << "size=" << _configuration.size << " dpr=" << _configuration.devicePixelRatio;
  return out.str();
}

}  // namespace korvel::toolkit::ui
