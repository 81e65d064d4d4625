#include "platform/toolkit/ui/rendering/pipeline_owner.h"

#include <algorithm>
#include <exception>

#include "platform/toolkit/async/unhandled_error.h"

namespace korvel::toolkit::ui {

PipelineOwner::PipelineOwner(std::function<void()> onNeedVisualUpdate)
    : _onNeedVisualUpdate(std::move(onNeedVisualUpdate)) {}

PipelineOwner::~PipelineOwner() {
  if (_root) _root->detach();
}

void PipelineOwner::requestVisualUpdate() {
  if (_onNeedVisualUpdate) _onNeedVisualUpdate();
}

void PipelineOwner::setRootNode(std::shared_ptr<RenderObject> root) {
  if (_root == root) return;
  if (_root) _root->detach();
  _root = std::move(root);
  if (_root) _root->attach(*this);
}

void PipelineOwner::addNodeNeedingLayout(RenderObject& node) {
  auto weak = node.weak_from_this();
  // A node not held by a shared_ptr cannot be tracked safely; it is laid out by its
  // parent instead.
  if (weak.expired()) return;
  _nodesNeedingLayout.push_back(std::move(weak));
}

void PipelineOwner::addNodeNeedingPaint(RenderObject& node) {
  auto weak = node.weak_from_this();
  if (weak.expired()) return;
  // Marks come in bursts (an animation marks every tick): keep the list short.
  if (!_nodesNeedingPaint.empty() && _nodesNeedingPaint.back().lock().get() == &node) return;
  _nodesNeedingPaint.push_back(std::move(weak));
}

std::vector<std::shared_ptr<RenderObject>> PipelineOwner::takeNodesNeedingPaint() {
  std::vector<std::shared_ptr<RenderObject>> dirty;
  for (auto& weak : _nodesNeedingPaint) {
    auto node = weak.lock();
    if (!node || node->owner() != this || !node->needsPaint()) continue;
    if (!node->isRepaintBoundary() && node->parent() != nullptr) continue;
    if (std::find(dirty.begin(), dirty.end(), node) == dirty.end()) dirty.push_back(std::move(node));
  }
  _nodesNeedingPaint.clear();
  std::stable_sort(dirty.begin(), dirty.end(), [](const auto& a, const auto& b) { return a->depth() < b->depth(); });
  return dirty;
}

void PipelineOwner::flushLayout() {
  _doingLayout = true;
  while (!_nodesNeedingLayout.empty()) {
    std::vector<std::shared_ptr<RenderObject>> dirty;
    for (auto& weak : _nodesNeedingLayout) {
      if (auto node = weak.lock()) dirty.push_back(std::move(node));
    }
    _nodesNeedingLayout.clear();
    std::stable_sort(dirty.begin(), dirty.end(), [](const auto& a, const auto& b) { return a->depth() < b->depth(); });
    for (auto& node : dirty) {
      // Laid out already by an ancestor earlier in this pass, moved elsewhere, or no
      // longer a boundary (its parent is dirty and lays it out).
      if (!node->needsLayout() || node->owner() != this || !node->isRelayoutBoundary()) continue;
      try {
        node->layoutWithoutResize();
      } catch (...) {
        async::reportUnhandledError(std::current_exception(), "layout of " + node->debugName());
      }
    }
  }
  _doingLayout = false;
}

}  // namespace korvel::toolkit::ui
