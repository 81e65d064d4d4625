#include "platform/toolkit/ui/rendering/animation/render_animated_size.h"

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

RenderAnimatedSize::RenderAnimatedSize(std::shared_ptr<AnimationController> controller, CurvePtr curve,
                                       AlignmentGeometry alignment, TextDirection direction, Clip clip)
    : RenderAligningShiftedBox(alignment, direction),
      _controller(std::move(controller)),
      _curve(std::move(curve)),
      _clip(clip) {
  _listener = _controller->addListener([this] {
    if (!_inLayout) markNeedsLayout();
  });
}

RenderAnimatedSize::~RenderAnimatedSize() {
  if (!_controller->isDisposed()) _controller->removeListener(_listener);
}

void RenderAnimatedSize::setClip(Clip clip) {
  if (clip == _clip) return;
  _clip = clip;
  markNeedsPaint();
}

std::optional<Size> RenderAnimatedSize::targetSize() const {
  if (!_hasTarget) return std::nullopt;
  return _to;
}

void RenderAnimatedSize::performLayout() {
  _inLayout = true;
  RenderBox* box = child();
  if (box == nullptr) {
    _hasTarget = false;
    setSize(constraints().smallest());
    _inLayout = false;
    return;
  }
  box->layout(constraints().loosen(), /*parentUsesSize=*/true);
  const Size target = box->size();
  if (!_hasTarget) {
    _hasTarget = true;
    _from = _to = _current = target;
  } else if (!(target == _to)) {
    // A new size while moving: go on from where the box stands now.
    _from = _current;
    _to = target;
    _controller->forward(0.0).ignore();
  }
  const double t = _curve ? _curve->transform(_controller->value()) : _controller->value();
  _current = t >= 1.0 ? _to : Size::lerp(_from, _to, t);
  setSize(constraints().constrain(_current));
  alignChild();
  _inLayout = false;
}

Size RenderAnimatedSize::computeDryLayout(const BoxConstraints& c) const {
  if (child() == nullptr) return c.smallest();
  // Where the animation is heading: the child's size under these constraints.
  return c.constrain(child()->getDryLayout(c.loosen()));
}

bool RenderAnimatedSize::overflows() const {
  const RenderBox* box = child();
  if (box == nullptr) return false;
  return box->size().width > size().width || box->size().height > size().height;
}

void RenderAnimatedSize::paint(PaintingContext& context, Offset offset) {
  if (child() == nullptr) return;
  if (overflows() && _clip != Clip::none) {
    context.pushClipRect(
        offset, Rect::fromOffsetSize({}, size()),
        [this](PaintingContext& c, Offset o) { RenderAligningShiftedBox::paint(c, o); }, _clip);
    return;
  }
  RenderAligningShiftedBox::paint(context, offset);
}

std::optional<Rect> RenderAnimatedSize::describeApproximatePaintClip(const RenderObject&) const {
  if (overflows() && _clip != Clip::none) return Rect::fromOffsetSize({}, size());
  return std::nullopt;
}

}  // namespace korvel::toolkit::ui
