#include "platform/toolkit/ui/rendering/box/render_box_container.h"

#include <algorithm>
#include <stdexcept>

#include "platform/toolkit/ui/rendering/painting_context.h"

namespace korvel::toolkit::ui {

namespace {

std::shared_ptr<RenderBox> asBox(const RenderObject& parent, std::shared_ptr<RenderObject> child) {
  auto box = std::dynamic_pointer_cast<RenderBox>(child);
  if (!box) throw std::logic_error(parent.debugName() + " takes box children, not " + child->debugName());
  return box;
}

}  // namespace

RenderBoxContainer::~RenderBoxContainer() {
  for (auto& child : _children) dropChild(*child);
}

std::vector<std::shared_ptr<RenderBox>>::iterator RenderBoxContainer::find(const RenderObject& child) {
  return std::find_if(_children.begin(), _children.end(), [&](const auto& c) { return c.get() == &child; });
}

void RenderBoxContainer::insert(std::shared_ptr<RenderBox> child, RenderBox* after) {
  if (!child) throw std::invalid_argument(debugName() + ": null child");
  checkCanAdopt(*child);
  auto at = _children.begin();
  if (after != nullptr) {
    auto it = find(*after);
    if (it == _children.end()) throw std::logic_error(debugName() + ": insert after an object that is not a child");
    at = it + 1;
  }
  RenderBox& ref = *child;
  _children.insert(at, std::move(child));
  adoptChild(ref);
}

void RenderBoxContainer::add(std::shared_ptr<RenderBox> child) {
  insert(std::move(child), _children.empty() ? nullptr : _children.back().get());
}

void RenderBoxContainer::remove(RenderBox& child) {
  auto it = find(child);
  if (it == _children.end()) return;
  auto held = *it;  // keeps the child alive through dropChild
  _children.erase(it);
  dropChild(*held);
}

void RenderBoxContainer::move(RenderBox& child, RenderBox* after) {
  auto it = find(child);
  if (it == _children.end()) throw std::logic_error(debugName() + ": move of an object that is not a child");
  auto held = *it;
  _children.erase(it);
  auto at = _children.begin();
  if (after != nullptr) {
    auto a = find(*after);
    if (a == _children.end()) throw std::logic_error(debugName() + ": move after an object that is not a child");
    at = a + 1;
  }
  _children.insert(at, std::move(held));
  markNeedsLayout();
}

void RenderBoxContainer::removeAll() {
  auto children = std::move(_children);
  _children.clear();
  for (auto& child : children) dropChild(*child);
}

void RenderBoxContainer::setupParentData(RenderObject& child) {
  if (!child.parentDataAs<BoxParentData>()) child.setParentData(std::make_unique<BoxParentData>());
}

void RenderBoxContainer::visitChildren(const std::function<void(RenderObject&)>& fn) const {
  for (const auto& child : _children) fn(*child);
}

void RenderBoxContainer::insertChildRenderObject(std::shared_ptr<RenderObject> child, RenderObject* after) {
  auto box = asBox(*this, std::move(child));
  RenderBox* afterBox = nullptr;
  if (after != nullptr) {
    auto it = find(*after);
    if (it == _children.end()) throw std::logic_error(debugName() + ": insert after an object that is not a child");
    afterBox = it->get();
  }
  insert(std::move(box), afterBox);
}

void RenderBoxContainer::moveChildRenderObject(RenderObject& child, RenderObject* after) {
  auto it = find(child);
  if (it == _children.end()) throw std::logic_error(debugName() + ": move of an object that is not a child");
  RenderBox* afterBox = nullptr;
  if (after != nullptr) {
    auto a = find(*after);
    if (a == _children.end()) throw std::logic_error(debugName() + ": move after an object that is not a child");
    afterBox = a->get();
  }
  move(**it, afterBox);
}

void RenderBoxContainer::removeChildRenderObject(RenderObject& child) {
  auto it = find(child);
  if (it != _children.end()) remove(**it);
}

Offset RenderBoxContainer::offsetOf(const RenderBox& child) {
  const auto* data = child.parentDataAs<BoxParentData>();
  return data ? data->offset : Offset();
}

void RenderBoxContainer::setOffsetOf(RenderBox& child, Offset offset) {
  if (auto* data = child.parentDataAs<BoxParentData>()) data->offset = offset;
}

void RenderBoxContainer::defaultPaint(PaintingContext& context, Offset offset) {
  for (auto& child : _children) context.paintChild(*child, offset + offsetOf(*child));
}

bool RenderBoxContainer::defaultHitTestChildren(BoxHitTestResult& result, Offset position) {
  for (auto it = _children.rbegin(); it != _children.rend(); ++it) {
    RenderBox& child = **it;
    const bool hit = result.addWithPaintOffset(offsetOf(child), position,
                                               [&](BoxHitTestResult& r, Offset local) { return child.hitTest(r, local); });
    if (hit) return true;
  }
  return false;
}

std::optional<double> RenderBoxContainer::defaultComputeDistanceToFirstActualBaseline(TextBaseline baseline) const {
  for (const auto& child : _children) {
    if (auto d = child->getDistanceToBaseline(baseline, true)) return *d + offsetOf(*child).dy;
  }
  return std::nullopt;
}

std::optional<double> RenderBoxContainer::defaultComputeDistanceToHighestActualBaseline(TextBaseline baseline) const {
  std::optional<double> best;
  for (const auto& child : _children) {
    if (auto d = child->getDistanceToBaseline(baseline, true)) {
      const double value = *d + offsetOf(*child).dy;
      if (!best || value < *best) best = value;
    }
  }
  return best;
}

}  // namespace korvel::toolkit::ui
