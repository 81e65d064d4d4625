#pragma once

// Hit testing: which objects lie under a pointer. The rendering layer walks its tree from
// the innermost object outwards, adding each object that was hit, so a result's path runs
// from the innermost target to the outermost. Each entry keeps the transform from view
// coordinates to the target's own, built from the transforms pushed on the way down:
//
//   bool RenderThing::hitTest(HitTestResult& result, Offset position) {
//     result.pushOffset(-childOffset);       // positions in the child's space
//     bool hit = child->hitTest(result, position - childOffset);
//     result.popTransform();
//     if (hit || contains(position)) result.add(HitTestEntry(weak_from_this()));
//     ...
//
// Entries hold their target weakly: a target gone by the time an event is dispatched
// (its view was removed between down and up) is skipped.

#include <memory>
#include <vector>

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/gestures/pointer_event.h"

namespace korvel::toolkit::ui {

class HitTestEntry;

// Something that receives the pointer events of the pointers that hit it.
class HitTestTarget {
 public:
  virtual ~HitTestTarget() = default;
  // `event` carries the target's local coordinates (the entry's transform applied).
  virtual void handleEvent(const PointerEvent& event, const HitTestEntry& entry) = 0;
};

class HitTestEntry {
 public:
  explicit HitTestEntry(std::weak_ptr<HitTestTarget> target) : _target(std::move(target)) {}

  // Null when the target is gone.
  std::shared_ptr<HitTestTarget> target() const { return _target.lock(); }
  // View coordinates to the target's (set by HitTestResult::add).
  const Transform& transform() const { return _transform; }

 private:
  friend class HitTestResult;
  std::weak_ptr<HitTestTarget> _target;
  Transform _transform;
};

class HitTestResult {
 public:
  // Appends an entry with the current transform (after the ones added before it, so add
  // innermost first).
  void add(HitTestEntry entry);
  const std::vector<HitTestEntry>& path() const { return _path; }

  // Descends into a space whose coordinates are `parentToChild` of the current ones.
  void pushTransform(const Transform& parentToChild);
  // Descends into a space whose coordinates are the current ones plus `offset` (a child
  // placed at c pushes -c).
  void pushOffset(Offset offset) { pushTransform(Transform::translation(offset)); }
  // Back to the enclosing space; popping with nothing pushed throws std::logic_error.
  void popTransform();
  // View coordinates to the current space.
  const Transform& currentTransform() const;

 private:
  std::vector<HitTestEntry> _path;
  std::vector<Transform> _transforms;  // composed: each is view -> that space
};

}  // namespace korvel::toolkit::ui
