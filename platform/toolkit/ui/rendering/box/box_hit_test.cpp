#include "platform/toolkit/ui/rendering/box/box_hit_test.h"

#include "platform/toolkit/ui/rendering/render_object.h"

namespace korvel::toolkit::ui {

BoxHitTestResult::BoxHitTestResult() : _result(&_own) {}

BoxHitTestResult::BoxHitTestResult(HitTestResult& wrapped) : _result(&wrapped) {}

void BoxHitTestResult::add(RenderObject& target) {
  std::weak_ptr<RenderObject> weak = target.weak_from_this();
  _result->add(HitTestEntry(std::weak_ptr<HitTestTarget>(weak)));
}

bool BoxHitTestResult::addWithPaintOffset(std::optional<Offset> offset, Offset position, const ChildHitTest& hitTest) {
  if (!offset) return hitTest(*this, position);
  _result->pushOffset(-*offset);
  bool hit = false;
  try {
    hit = hitTest(*this, position - *offset);
  } catch (...) {
    _result->popTransform();
    throw;
  }
  _result->popTransform();
  return hit;
}

bool BoxHitTestResult::addWithPaintTransform(std::optional<Transform> childToParent, Offset position,
                                             const ChildHitTest& hitTest) {
  if (!childToParent) return hitTest(*this, position);
  const auto inverse = childToParent->inverted();
  if (!inverse) return false;
  return addWithRawTransform(*inverse, position, hitTest);
}

bool BoxHitTestResult::addWithRawTransform(const Transform& parentToChild, Offset position,
                                           const ChildHitTest& hitTest) {
  _result->pushTransform(parentToChild);
  bool hit = false;
  try {
    hit = hitTest(*this, parentToChild.mapPoint(position));
  } catch (...) {
    _result->popTransform();
    throw;
  }
  _result->popTransform();
  return hit;
}

std::vector<std::shared_ptr<RenderObject>> BoxHitTestResult::renderPath() const { return renderPathOf(*_result); }

std::vector<std::shared_ptr<RenderObject>> renderPathOf(const HitTestResult& result) {
  std::vector<std::shared_ptr<RenderObject>> path;
  for (const auto& entry : result.path()) {
    if (auto object = std::dynamic_pointer_cast<RenderObject>(entry.target())) path.push_back(std::move(object));
  }
  return path;
}

}  // namespace korvel::toolkit::ui
