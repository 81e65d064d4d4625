/*
 * Records hit targets along with a stack of composed view-to-local transforms; add() stamps each
 * entry with the top one, so it must run while the target's own space is current.
 */
#include "platform/toolkit/ui/gestures/hit_test.h"

#include <stdexcept>

namespace korvel::toolkit::ui {

namespace {
// Outlives every call, since currentTransform() returns a reference to it.
const Transform kIdentity;
}

void HitTestResult::add(HitTestEntry entry) {
  entry._transform = currentTransform();
  _path.push_back(std::move(entry));
}

void HitTestResult::pushTransform(const Transform& parentToChild) {
  // Column-vector convention: apply the transform so far, then the new one.
  _transforms.push_back(parentToChild * currentTransform());
}

void HitTestResult::popTransform() {
  if (_transforms.empty()) throw std::logic_error("HitTestResult::popTransform without a push");
  _transforms.pop_back();
}

const Transform& HitTestResult::currentTransform() const {
  return _transforms.empty() ? kIdentity : _transforms.back();
}

}  // namespace korvel::toolkit::ui
