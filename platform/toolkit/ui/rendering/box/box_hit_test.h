#pragma once

// BoxHitTestResult: the hit-test result as boxes fill it, over the gestures layer's
// HitTestResult (which keeps each entry's view-to-local transform). Boxes descend into a
// child's coordinates with the add* helpers and add themselves when hit, so the path runs
// from the innermost box outwards:
//
//   bool RenderThing::hitTestChildren(BoxHitTestResult& result, Offset position) {
//     return result.addWithPaintOffset(childOffset, position,
//         [&](BoxHitTestResult& r, Offset local) { return child()->hitTest(r, local); });
//   }
//
//   BoxHitTestResult result;                 // standalone, e.g. for introspection
//   renderView->hitTest(result, {120, 40});
//   for (auto& node : result.renderPath()) std::cout << node->debugName();   // innermost first
//
// Wrapping an existing HitTestResult (the pointer dispatcher's) writes into it.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/gestures/hit_test.h"

namespace korvel::toolkit::ui {

class RenderObject;

class BoxHitTestResult {
 public:
  using ChildHitTest = std::function<bool(BoxHitTestResult& result, Offset position)>;

  // A result of its own.
  BoxHitTestResult();
  // Writes into `wrapped` (which must outlive this).
  explicit BoxHitTestResult(HitTestResult& wrapped);
  BoxHitTestResult(const BoxHitTestResult&) = delete;
  BoxHitTestResult& operator=(const BoxHitTestResult&) = delete;

  HitTestResult& result() { return *_result; }
  const std::vector<HitTestEntry>& path() const { return _result->path(); }

  // Adds `target` (held weakly) with the current transform.
  void add(RenderObject& target);

  // Hit-tests a child painted at `offset` (none: at the same origin): the child sees
  // position - offset.
  bool addWithPaintOffset(std::optional<Offset> offset, Offset position, const ChildHitTest& hitTest);
  // Hit-tests a child painted through `childToParent` (its paint transform): the child sees
  // the position mapped by the inverse; a transform without an inverse hits nothing.
  bool addWithPaintTransform(std::optional<Transform> childToParent, Offset position, const ChildHitTest& hitTest);
  // The same with the parent-to-child transform given directly.
  bool addWithRawTransform(const Transform& parentToChild, Offset position, const ChildHitTest& hitTest);

  // The render objects of the path, innermost first (targets that are gone are left out).
  std::vector<std::shared_ptr<RenderObject>> renderPath() const;

 private:
  HitTestResult _own;
  HitTestResult* _result;
};

// The render objects in any hit-test result's path, innermost first.
std::vector<std::shared_ptr<RenderObject>> renderPathOf(const HitTestResult& result);

}  // namespace korvel::toolkit::ui
