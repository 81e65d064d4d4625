#pragma once

// RenderConstrainedBox: adds constraints to its child's (SizedBox, ConstrainedBox):
// the child is laid out with additionalConstraints.enforce(constraints). Without a child it
// takes the smallest size those allow.

#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderConstrainedBox final : public RenderProxyBox {
 public:
  explicit RenderConstrainedBox(BoxConstraints additionalConstraints = {});

  const BoxConstraints& additionalConstraints() const { return _additional; }
  void setAdditionalConstraints(const BoxConstraints& constraints);

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::string debugDescribeProperties() const override;

 private:
  BoxConstraints _additional;
};

}  // namespace korvel::toolkit::ui
