#pragma once

// RenderBoxContainer: a box with a list of RenderBox children, each placed at the offset in
// its BoxParentData (or a subclass of it). Flex, stack and wrap build on it:
//
//   struct StackParentData : BoxParentData { std::optional<double> top, left; ... };
//   class RenderStack : public RenderBoxContainer {
//     void setupParentData(RenderObject& child) override {
//       if (!child.parentDataAs<StackParentData>()) child.setParentData(std::make_unique<StackParentData>());
//     }
//     void performLayout() override {
//       for (auto& child : children()) { child->layout(..., true); offsetOf... }
//     }
//   };
// paint() paints the children in list order (the first at the back) and hitTestChildren
// tests them front to back; both are the default* helpers, for subclasses that add to them.

#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/rendering/box/render_box.h"

namespace korvel::toolkit::ui {

class RenderBoxContainer : public RenderBox {
 public:
  ~RenderBoxContainer() override;

  const std::vector<std::shared_ptr<RenderBox>>& children() const { return _children; }
  std::size_t childCount() const { return _children.size(); }

  // Inserts after `after` (null: at the front); `after` must be a child.
  void insert(std::shared_ptr<RenderBox> child, RenderBox* after = nullptr);
  void add(std::shared_ptr<RenderBox> child);
  void remove(RenderBox& child);
  void move(RenderBox& child, RenderBox* after);
  void removeAll();

  void setupParentData(RenderObject& child) override;
  void visitChildren(const std::function<void(RenderObject& child)>& fn) const override;
  void insertChildRenderObject(std::shared_ptr<RenderObject> child, RenderObject* after) override;
  void moveChildRenderObject(RenderObject& child, RenderObject* after) override;
  void removeChildRenderObject(RenderObject& child) override;

  void paint(PaintingContext& context, Offset offset) override { defaultPaint(context, offset); }

 protected:
  // The child's offset from its BoxParentData (zero without one).
  static Offset offsetOf(const RenderBox& child);
  static void setOffsetOf(RenderBox& child, Offset offset);

  bool hitTestChildren(BoxHitTestResult& result, Offset position) override {
    return defaultHitTestChildren(result, position);
  }
  void defaultPaint(PaintingContext& context, Offset offset);
  bool defaultHitTestChildren(BoxHitTestResult& result, Offset position);
  // The first child's baseline, moved by its offset.
  std::optional<double> defaultComputeDistanceToFirstActualBaseline(TextBaseline baseline) const;
  // The smallest baseline of all children, moved by their offsets.
  std::optional<double> defaultComputeDistanceToHighestActualBaseline(TextBaseline baseline) const;

 private:
  std::vector<std::shared_ptr<RenderBox>>::iterator find(const RenderObject& child);

  std::vector<std::shared_ptr<RenderBox>> _children;
};

}  // namespace korvel::toolkit::ui
