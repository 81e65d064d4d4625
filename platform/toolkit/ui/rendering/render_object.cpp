#include "platform/toolkit/ui/rendering/render_object.h"

#include <stdexcept>
#include <vector>

#include "platform/toolkit/ui/rendering/paint_tally.h"
#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/pipeline_owner.h"
#include "platform/toolkit/ui/rendering/type_name.h"

namespace korvel::toolkit::ui {

namespace {

[[noreturn]] void noChildren(const RenderObject& self, const char* what) {
  throw std::logic_error(self.debugName() + " takes no " + what);
}

// Clears a flag when a scope ends, also when it is left by an exception.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : _flag(flag) { _flag = true; }
  ~FlagScope() { _flag = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& _flag;
};

}  // namespace

RenderObject::RenderObject() = default;
RenderObject::~RenderObject() = default;

void RenderObject::setupParentData(RenderObject& child) {
  if (!child._parentData) child._parentData = std::make_unique<ParentData>();
}

void RenderObject::visitChildren(const std::function<void(RenderObject&)>&) const {}

bool RenderObject::isDescendantOf(const RenderObject& ancestor) const {
  for (const RenderObject* node = _parent; node != nullptr; node = node->_parent) {
    if (node == &ancestor) return true;
  }
  return false;
}

void RenderObject::setChildRenderObject(std::shared_ptr<RenderObject>) { noChildren(*this, "child"); }
void RenderObject::insertChildRenderObject(std::shared_ptr<RenderObject>, RenderObject*) {
  noChildren(*this, "list of children");
}
void RenderObject::moveChildRenderObject(RenderObject&, RenderObject*) { noChildren(*this, "list of children"); }
void RenderObject::removeChildRenderObject(RenderObject&) { noChildren(*this, "list of children"); }

void RenderObject::attach(PipelineOwner& owner) {
  _owner = &owner;
  // Layout requested while detached reaches the new owner: boundaries re-register, and
  // other nodes pass their mark up (their parent is dirty too, or will be).
  if (_needsLayout && _relayoutBoundary != nullptr) {
    _needsLayout = false;
    markNeedsLayout();
  }
  if (_needsPaint) owner.requestVisualUpdate();
  visitChildren([&](RenderObject& child) { child.attach(owner); });
}

void RenderObject::detach() {
  visitChildren([](RenderObject& child) { child.detach(); });
  _owner = nullptr;
}

void RenderObject::checkCanAdopt(const RenderObject& child) const {
  if (child._parent != nullptr) {
    throw std::logic_error(child.debugName() + " already has a parent (" + child._parent->debugName() + ")");
  }
  if (&child == this || isDescendantOf(child)) throw std::logic_error(debugName() + " cannot be its own descendant");
}

void RenderObject::adoptChild(RenderObject& child) {
  checkCanAdopt(child);
  setupParentData(child);
  markNeedsLayout();
  child._parent = this;
  if (_owner != nullptr) child.attach(*_owner);
  redepthChild(child);
}

void RenderObject::dropChild(RenderObject& child) {
  child.cleanRelayoutBoundary();
  child._parent = nullptr;
  if (child.attached()) child.detach();
  markNeedsLayout();
}

void RenderObject::redepthChild(RenderObject& child) {
  if (child._depth <= _depth) {
    child._depth = _depth + 1;
    child.redepthChildren();
  }
}

void RenderObject::redepthChildren() {
  visitChildren([this](RenderObject& child) { redepthChild(child); });
}

void RenderObject::cleanRelayoutBoundary() {
  if (_relayoutBoundary != this) {
    _relayoutBoundary = nullptr;
    visitChildren([](RenderObject& child) { child.cleanRelayoutBoundary(); });
  }
}

void RenderObject::markNeedsLayout() {
  if (_needsLayout) return;
  if (_relayoutBoundary == nullptr) {
    // Never laid out (or cut from its boundary): the parent lays it out when it lays
    // itself out.
    _needsLayout = true;
    if (_parent != nullptr) _parent->markNeedsLayout();
    return;
  }
  if (_relayoutBoundary != this) {
    markParentNeedsLayout();
    return;
  }
  _needsLayout = true;
  if (_owner != nullptr) {
    _owner->addNodeNeedingLayout(*this);
    _owner->requestVisualUpdate();
  }
}

void RenderObject::markParentNeedsLayout() {
  _needsLayout = true;
  if (_parent == nullptr) return;
  // A parent in the middle of its own layout lays this child out anyway.
  if (!_parent->_doingLayout) _parent->markNeedsLayout();
}

void RenderObject::scheduleInitialLayout() {
  _relayoutBoundary = this;
  _needsLayout = true;
  if (_owner != nullptr) {
    _owner->addNodeNeedingLayout(*this);
    _owner->requestVisualUpdate();
  }
}

void RenderObject::runLayout(bool constraintsChanged, bool parentUsesSize, bool constraintsAreTight) {
  RenderObject* boundary =
      (!parentUsesSize || sizedByParent() || constraintsAreTight || _parent == nullptr) ? this : _parent->_relayoutBoundary;
  if (!_needsLayout && !constraintsChanged && boundary == _relayoutBoundary) return;
  if (_relayoutBoundary != nullptr && boundary != _relayoutBoundary) {
    // Descendants that pointed at the old boundary find the new one when laid out.
    visitChildren([](RenderObject& child) { child.cleanRelayoutBoundary(); });
  }
  _relayoutBoundary = boundary;
  try {
    FlagScope doing(_doingLayout);
    if (sizedByParent()) performResize();
    performLayout();
  } catch (...) {
    // Not left marked: a later markNeedsLayout must be able to ask again.
    _needsLayout = false;
    throw;
  }
  _needsLayout = false;
  markNeedsPaint();
}

void RenderObject::layoutWithoutResize() {
  try {
    FlagScope doing(_doingLayout);
    performLayout();
  } catch (...) {
    _needsLayout = false;
    throw;
  }
  _needsLayout = false;
  markNeedsPaint();
}

void RenderObject::invokeLayoutCallback(const std::function<void()>& callback) {
  if (!_doingLayout) throw std::logic_error("invokeLayoutCallback outside performLayout of " + debugName());
  callback();
}

void RenderObject::markNeedsPaint() {
  RenderObject* node = this;
  // Every node on the way to the nearest boundary is marked: a boundary wholly outside the
  // damage is skipped only while nothing under it is marked.
  while (true) {
    node->_needsPaint = true;
    if (node->isRepaintBoundary() || node->_parent == nullptr) break;
    node = node->_parent;
  }
  if (PaintTally::current() != nullptr) {
    PaintTally::noteMark(*this, *node, _owner != nullptr && _owner->debugDoingLayout());
  }
  if (node->_owner != nullptr) {
    node->_owner->addNodeNeedingPaint(*node);
    node->_owner->requestVisualUpdate();
  }
}

void RenderObject::setIsRepaintBoundary(bool value) {
  if (_isRepaintBoundary == value) return;
  _isRepaintBoundary = value;
  _layerBounds.reset();
  // Its region is painted by its parent's layer now, or the other way round.
  if (_parent != nullptr) _parent->markNeedsPaint();
  markNeedsPaint();
}

void RenderObject::paint(PaintingContext&, Offset) {}

void RenderObject::paintNow(PaintingContext& context, Offset offset) {
  _needsPaint = false;
  PaintTally::notePaint(*this);
  paint(context, offset);
}

void RenderObject::applyPaintTransform(const RenderObject& child, Transform& transform) const {
  if (const auto* data = child.parentDataAs<BoxParentData>()) {
    transform = transform * Transform::translation(data->offset);
  }
}

Transform RenderObject::getTransformTo(const RenderObject* ancestor) const {
  if (ancestor != nullptr && !isDescendantOf(*ancestor)) ancestor = nullptr;
  std::vector<const RenderObject*> chain;  // this, parent, ..., up to (not including) ancestor
  for (const RenderObject* node = this; node != nullptr && node != ancestor; node = node->_parent) chain.push_back(node);
  // From the top down: each parent appends its child's transform (ancestor first).
  Transform transform;
  if (ancestor != nullptr && !chain.empty()) ancestor->applyPaintTransform(*chain.back(), transform);
  for (std::size_t i = chain.size(); i-- > 1;) chain[i]->applyPaintTransform(*chain[i - 1], transform);
  return transform;
}

bool RenderObject::paintsChild(const RenderObject&) const { return true; }

std::optional<Rect> RenderObject::describeApproximatePaintClip(const RenderObject&) const { return std::nullopt; }

void RenderObject::handleEvent(const PointerEvent&, const HitTestEntry&) {}

std::string RenderObject::debugName() const { return shortTypeName(typeid(*this)); }

std::string RenderObject::debugDescribe() const {
  std::string out = debugName();
  if (!_debugCreator.empty()) out += " <" + _debugCreator + ">";
  const std::string props = debugDescribeProperties();
  if (!props.empty()) out += " " + props;
  if (_parentData) {
    const std::string data = _parentData->describe();
    if (!data.empty()) out += " (" + data + ")";
  }
  return out;
}

std::string RenderObject::toStringDeep() const {
  std::string out;
  describeDeep(out, 0);
  return out;
}

void RenderObject::describeDeep(std::string& out, int indent) const {
  out.append(std::size_t(indent) * 2, ' ');
  out += debugDescribe();
  out += '\n';
  visitChildren([&](RenderObject& child) { child.describeDeep(out, indent + 1); });
}

}  // namespace korvel::toolkit::ui
