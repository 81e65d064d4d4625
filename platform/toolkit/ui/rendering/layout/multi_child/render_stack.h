#pragma once

// RenderStack: children painted on top of one another (the first at the back).
//
// Children without a position ("non-positioned") size the stack: it is as large as the
// largest of them (within the constraints), and each is placed by `alignment`. Positioned
// children (StackParentData with any of left/top/right/bottom/width/height) are laid out
// afterwards against the stack's size: both opposite edges given fixes the extent, a
// width/height fixes it too, otherwise the child takes its own size; an absent edge falls
// back to the alignment. Edges are absolute here: the widgets layer resolves start/end
// (PositionedDirectional) against the text direction before they get here.
//
//   auto stack = std::make_shared<RenderStack>(StackSettings{.fit = StackFit::expand});
//
// A stack without non-positioned children is as large as its constraints allow (its
// smallest size when they are unbounded). Children outside the stack are cut off unless
// clipBehavior is Clip::none.
//
// RenderIndexedStack lays out every child the same way but paints and hit-tests only the
// one at `index` (the others keep their state and size).

#include <optional>

#include "platform/toolkit/ui/foundation/alignment.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/box/render_box_container.h"

namespace korvel::toolkit::ui {

// The constraints non-positioned children get.
enum class StackFit {
  loose,        // the stack's constraints loosened (children may be smaller)
  expand,       // tight to the largest size the constraints allow
  passthrough,  // the stack's own constraints unchanged
};

struct StackParentData : BoxParentData {
  std::optional<double> left;
  std::optional<double> top;
  std::optional<double> right;
  std::optional<double> bottom;
  std::optional<double> width;
  std::optional<double> height;
  bool isPositioned() const { return left || top || right || bottom || width || height; }
  std::string describe() const override;
};

struct StackSettings {
  AlignmentGeometry alignment = AlignmentDirectional::topStart;
  TextDirection textDirection = TextDirection::ltr;
  StackFit fit = StackFit::loose;
  Clip clipBehavior = Clip::hardEdge;
  bool operator==(const StackSettings&) const = default;
};

class RenderStack : public RenderBoxContainer {
 public:
  explicit RenderStack(StackSettings settings = {});
  ~RenderStack() override;

  const StackSettings& settings() const { return _settings; }
  void setSettings(const StackSettings& settings);
  // Whether a child reached outside the stack at the last layout.
  bool hasVisualOverflow() const { return _hasVisualOverflow; }

  void setupParentData(RenderObject& child) override;
  void paint(PaintingContext& context, Offset offset) override;
  std::optional<Rect> describeApproximatePaintClip(const RenderObject& child) const override;

  // Lays a positioned child out against a stack of `size` and places it; true when it ends
  // up (partly) outside. Shared with overlays that position like a stack.
  static bool layoutPositionedChild(RenderBox& child, const StackParentData& data, Size size, Alignment alignment);

 protected:
  void performLayout() override;
  Size computeDryLayout(const BoxConstraints& constraints) const override;
  double computeMinIntrinsicWidth(double height) const override;
  double computeMaxIntrinsicWidth(double height) const override;
  double computeMinIntrinsicHeight(double width) const override;
  double computeMaxIntrinsicHeight(double width) const override;
  std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const override;
  std::string debugDescribeProperties() const override;

  // Paints the children inside the clip the stack needs (overridden by the indexed stack).
  virtual void paintStack(PaintingContext& context, Offset offset) { defaultPaint(context, offset); }

 private:
  Size computeSize(const BoxConstraints& constraints,
                   const std::function<Size(RenderBox&, const BoxConstraints&)>& layoutChild) const;
  BoxConstraints nonPositionedConstraints(const BoxConstraints& constraints) const;

  StackSettings _settings;
  bool _hasVisualOverflow = false;
};

class RenderIndexedStack final : public RenderStack {
 public:
  explicit RenderIndexedStack(StackSettings settings = {}, std::optional<std::size_t> index = 0);

  // The child shown; none (or out of range) shows nothing.
  std::optional<std::size_t> index() const { return _index; }
  void setIndex(std::optional<std::size_t> index);

  bool paintsChild(const RenderObject& child) const override;

 protected:
  void paintStack(PaintingContext& context, Offset offset) override;
  bool hitTestChildren(BoxHitTestResult& result, Offset position) override;

 private:
  RenderBox* shownChild() const;
  std::optional<std::size_t> _index;
};

}  // namespace korvel::toolkit::ui
