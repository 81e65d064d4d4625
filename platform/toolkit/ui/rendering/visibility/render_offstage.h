#pragma once

// RenderOffstage: while offstage, lays its child out (so it keeps its state and size) but
// takes the smallest size the constraints allow, paints nothing and takes no hits;
// paintsChild() answers false for visibility checks. Onstage it is a plain proxy.

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderOffstage final : public RenderProxyBox {
 public:
  explicit RenderOffstage(bool offstage = true);

  bool offstage() const { return _offstage; }
  void setOffstage(bool offstage);

  void paint(PaintingContext& context, Offset offset) override;
  bool hitTest(BoxHitTestResult& result, Offset position) override;
  bool paintsChild(const RenderObject& child) const override;
  void visitChildrenForSemantics(const std::function<void(RenderObject& child)>& fn) const override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;
  std::string debugDescribeProperties() const override;

 private:
  bool _offstage;
};

}  // namespace korvel::toolkit::ui
