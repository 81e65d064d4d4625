#pragma once

// Boxes with at most one RenderBox child.
//
// RenderBoxWithChild keeps the child (attach, detach, depth, visitChildren, the widgets
// layer's setChildRenderObject). Two kinds build on it:
//   RenderProxyBox    takes the child's size and paints and hit-tests it unchanged at its
//                     own origin; subclasses change one aspect (constraints, painting ...).
//                     Without a child it is as small as its constraints allow.
//   RenderShiftedBox  places the child at the offset in its BoxParentData; performLayout
//                     of the subclass sets that offset (padding, alignment).
//
//   class RenderTinted : public RenderProxyBox {
//     void paint(PaintingContext& context, Offset offset) override {
//       context.canvas().drawRect(Rect::fromOffsetSize(offset, size()), tint);
//       RenderProxyBox::paint(context, offset);
//     }
//   };

#include <memory>

#include "platform/toolkit/ui/rendering/box/render_box.h"

namespace korvel::toolkit::ui {

class RenderBoxWithChild : public RenderBox {
 public:
  RenderBox* child() const { return _child.get(); }
  const std::shared_ptr<RenderBox>& childPtr() const { return _child; }
  // Replaces the child (null removes it).
  void setChild(std::shared_ptr<RenderBox> child);

  void setupParentData(RenderObject& child) override;
  void visitChildren(const std::function<void(RenderObject& child)>& fn) const override;
  // Throws std::logic_error for a child that is not a RenderBox.
  void setChildRenderObject(std::shared_ptr<RenderObject> child) override;

  ~RenderBoxWithChild() override;

 protected:
  // Child offset from its BoxParentData (zero without one).
  Offset childOffset() const;

 private:
  std::shared_ptr<RenderBox> _child;
};

class RenderProxyBox : public RenderBoxWithChild {
 public:
  void paint(PaintingContext& context, Offset offset) override;

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;
};

class RenderShiftedBox : public RenderBoxWithChild {
 public:
  void paint(PaintingContext& context, Offset offset) override;

 protected:
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
};

}  // namespace korvel::toolkit::ui
