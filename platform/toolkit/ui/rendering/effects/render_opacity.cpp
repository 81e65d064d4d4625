#include "platform/toolkit/ui/rendering/effects/render_opacity.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

namespace {
int alphaFor(double opacity) { return int(std::lround(std::clamp(opacity, 0.0, 1.0) * 255)); }
}  // namespace

RenderOpacity::RenderOpacity(double opacity, bool alwaysIncludeSemantics)
    : _opacity(std::clamp(opacity, 0.0, 1.0)),
      _alpha(alphaFor(opacity)),
      _alwaysIncludeSemantics(alwaysIncludeSemantics) {}

void RenderOpacity::setOpacity(double opacity) {
  opacity = std::clamp(opacity, 0.0, 1.0);
  if (opacity == _opacity) return;
  _opacity = opacity;
  _alpha = alphaFor(opacity);
  markNeedsPaint();
}

void RenderOpacity::paint(PaintingContext& context, Offset offset) {
  if (child() == nullptr || _alpha == 0) return;
  if (_alpha == 255) {
    RenderProxyBox::paint(context, offset);
    return;
  }
  context.pushOpacity(offset, _alpha, [this](PaintingContext& c, Offset o) { RenderProxyBox::paint(c, o); });
}

bool RenderOpacity::paintsChild(const RenderObject& child) const {
  (void)child;
  return _alpha > 0;
}

std::string RenderOpacity::debugDescribeProperties() const {
  std::ostringstream out;
  out << "opacity: " << _opacity;
  return out.str();
}

}  // namespace korvel::toolkit::ui
