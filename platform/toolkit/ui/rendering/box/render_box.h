#pragma once

// RenderBox: a render object with a rectangular size under BoxConstraints, in its own
// coordinates with (0, 0) at its top-left.
//
// A leaf box:
//   class RenderDot : public RenderBox {
//     Size computeDryLayout(const BoxConstraints& c) const override { return c.constrain({8, 8}); }
//     // performLayout's default sets size() = computeDryLayout(constraints())
//     bool hitTestSelf(Offset) override { return true; }
//     void paint(PaintingContext& context, Offset offset) override { ... }
//   };
// A parent lays out a child with child.layout(constraints, /*parentUsesSize=*/true) and
// then reads child.size(); it places it through the child's BoxParentData offset.
//
// After layout a box answers its geometry:
//   box.hasSize(), box.size()
//   box.localToGlobal({0, 0})     // top-left in view coordinates (through every transform)
//   box.globalRect()              // its rectangle in view coordinates (bounding box)
//
// Intrinsic sizes (getMinIntrinsicWidth(height), ...) and dry layout (getDryLayout) are
// cached until the next markNeedsLayout; getDistanceToBaseline gives the first baseline.

#include <map>
#include <optional>
#include <utility>

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/painting/text/style/text_baseline.h"
#include "platform/toolkit/ui/rendering/box/box_constraints.h"
#include "platform/toolkit/ui/rendering/box/box_hit_test.h"
#include "platform/toolkit/ui/rendering/render_object.h"

namespace korvel::toolkit::ui {

class RenderBox : public RenderObject {
 public:
  RenderBox();
  ~RenderBox() override;

  // ---- layout ----
  // Lays the box out within `constraints` (skipped when nothing changed). Pass
  // parentUsesSize = true when the caller reads size() afterwards.
  void layout(const BoxConstraints& constraints, bool parentUsesSize = false);
  // The constraints of the last layout.
  const BoxConstraints& constraints() const { return _constraints; }
  bool hasSize() const { return _hasSize; }
  // The laid-out size; zero before the first layout.
  Size size() const { return _size; }
  // Also drops the intrinsic caches (and the parent's layout when it used them).
  void markNeedsLayout() override;

  // ---- intrinsic sizes, dry layout, baselines ----
  double getMinIntrinsicWidth(double height) const;
  double getMaxIntrinsicWidth(double height) const;
  double getMinIntrinsicHeight(double width) const;
  double getMaxIntrinsicHeight(double width) const;
  // The size the box would take under `constraints`, without laying it out.
  Size getDryLayout(const BoxConstraints& constraints) const;
  // Distance from the top to the first baseline of the laid-out box; empty when it has
  // none (with onlyReal false its bottom edge instead).
  std::optional<double> getDistanceToBaseline(TextBaseline baseline, bool onlyReal = false) const;

  // ---- hit testing ----
  // Adds this box (and whatever it contains) when `position` (local) lies in its size and
  // a child or the box itself claims it.
  virtual bool hitTest(BoxHitTestResult& result, Offset position);

  // ---- geometry ----
  Rect paintBounds() const override { return Rect::fromOffsetSize({}, _size); }
  Offset localToGlobal(Offset point, const RenderObject* ancestor = nullptr) const;
  // Empty when the transform cannot be inverted (a zero scale).
  std::optional<Offset> globalToLocal(Offset point, const RenderObject* ancestor = nullptr) const;
  // The box's rectangle (0, 0, size) in `ancestor`'s (default: view) coordinates.
  Rect globalRect(const RenderObject* ancestor = nullptr) const;

 protected:
  // Sets the size in performLayout / performResize.
  void setSize(Size size);

  virtual double computeMinIntrinsicWidth(double height) const;
  virtual double computeMaxIntrinsicWidth(double height) const;
  virtual double computeMinIntrinsicHeight(double width) const;
  virtual double computeMaxIntrinsicHeight(double width) const;
  // Default: the smallest size the constraints allow.
  virtual Size computeDryLayout(const BoxConstraints& constraints) const;
  virtual std::optional<double> computeDistanceToActualBaseline(TextBaseline baseline) const;

  // Whether the box itself takes a hit at `position` (inside its size).
  virtual bool hitTestSelf(Offset position);
  // Hit-tests the children, front-most first; true when one was hit.
  virtual bool hitTestChildren(BoxHitTestResult& result, Offset position);

  // sizedByParent boxes: size from computeDryLayout(constraints()).
  void performResize() override;
  // Default for leaves: size from computeDryLayout(constraints()).
  void performLayout() override;
  std::string debugDescribeProperties() const override;

 private:
  enum class IntrinsicKind { minWidth, maxWidth, minHeight, maxHeight };
  double cachedIntrinsic(IntrinsicKind kind, double argument) const;
  // Clears the caches; true when there was anything to clear.
  bool clearCaches();

  BoxConstraints _constraints;
  Size _size;
  bool _hasSize = false;
  mutable std::map<std::pair<IntrinsicKind, double>, double> _intrinsics;
  mutable std::map<TextBaseline, std::optional<double>> _baselines;
  mutable std::vector<std::pair<BoxConstraints, Size>> _dryLayouts;
};

using RenderBoxPtr = std::shared_ptr<RenderBox>;

}  // namespace korvel::toolkit::ui
