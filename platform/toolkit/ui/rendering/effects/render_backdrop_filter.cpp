#include "platform/toolkit/ui/rendering/effects/render_backdrop_filter.h"

#include <algorithm>
#include <sstream>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

RenderBackdropFilter::RenderBackdropFilter(double sigmaX, double sigmaY, bool enabled)
    : _sigmaX(std::max(0.0, sigmaX)), _sigmaY(std::max(0.0, sigmaY)), _enabled(enabled) {}

void RenderBackdropFilter::setSigma(double sigmaX, double sigmaY) {
  sigmaX = std::max(0.0, sigmaX);
  sigmaY = std::max(0.0, sigmaY);
  if (sigmaX == _sigmaX && sigmaY == _sigmaY) return;
  _sigmaX = sigmaX;
  _sigmaY = sigmaY;
  markNeedsPaint();
}

void RenderBackdropFilter::setEnabled(bool enabled) {
  if (enabled == _enabled) return;
  _enabled = enabled;
  markNeedsPaint();
}

void RenderBackdropFilter::paint(PaintingContext& context, Offset offset) {
  if (_enabled && (_sigmaX > 0 || _sigmaY > 0) && !size().isEmpty()) {
    context.canvas().drawBackdropBlur(Rect::fromOffsetSize(offset, size()), _sigmaX, _sigmaY);
  }
  RenderProxyBox::paint(context, offset);
}

std::string RenderBackdropFilter::debugDescribeProperties() const {
  std::ostringstream out;
  out << "sigma: " << _sigmaX << "," << _sigmaY << (_enabled ? "" : " (disabled)");
  return out.str();
}

}  // namespace korvel::toolkit::ui
