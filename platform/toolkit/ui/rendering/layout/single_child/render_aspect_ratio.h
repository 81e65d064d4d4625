#pragma once

// RenderAspectRatio: a box of the given width / height ratio, as large as the constraints
// allow: the width is the maximum width (when bounded) and the height follows; when that
// does not fit, the height is capped and the width follows. The child is tight to it.
// A ratio that is not a positive finite number throws std::invalid_argument.

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderAspectRatio final : public RenderProxyBox {
 public:
  explicit RenderAspectRatio(double aspectRatio);

  double aspectRatio() const { return _aspectRatio; }
  void setAspectRatio(double ratio);

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;

 private:
  Size applyAspectRatio(const BoxConstraints& constraints) const;

  double _aspectRatio;
};

}  // namespace korvel::toolkit::ui
