#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

#include <stdexcept>

#include "platform/toolkit/ui/widgets/framework/parent_data_widget.h"

namespace korvel::toolkit::ui {

ElementPtr LeafRenderObjectWidget::createElement() const {
  return std::make_shared<LeafRenderObjectElement>(shared_from_this());
}

ElementPtr SingleChildRenderObjectWidget::createElement() const {
  return std::make_shared<SingleChildRenderObjectElement>(shared_from_this());
}

ElementPtr MultiChildRenderObjectWidget::createElement() const {
  return std::make_shared<MultiChildRenderObjectElement>(shared_from_this());
}

// ---- RenderObjectElement ----

RenderObjectElement::~RenderObjectElement() = default;

const RenderObjectWidget& RenderObjectElement::renderObjectWidget() const {
  return static_cast<const RenderObjectWidget&>(*widget());
}

void RenderObjectElement::mount(Element* parent, Slot slot) {
  Element::mount(parent, slot);
  _renderObject = renderObjectWidget().createRenderObject(*this);
  if (!_renderObject) throw std::logic_error(widget()->typeName() + "::createRenderObject returned null");
  _renderObject->setDebugCreator(widget()->typeName());
  attachRenderObject(slot);
  _dirty = false;
}

void RenderObjectElement::update(WidgetPtr newWidget) {
  Element::update(std::move(newWidget));
  performRebuild();
}

void RenderObjectElement::performRebuild() {
  renderObjectWidget().updateRenderObject(*this, *_renderObject);
  _dirty = false;
}

void RenderObjectElement::unmount() {
  Element::unmount();
  renderObjectWidget().didUnmountRenderObject(*_renderObject);
}

void RenderObjectElement::attachRenderObject(Slot slot) {
  updateSlotValue(slot);
  _ancestorRenderObjectElement = nullptr;
  visitAncestorElements([&](Element& e) {
    _ancestorRenderObjectElement = dynamic_cast<RenderObjectElement*>(&e);
    return _ancestorRenderObjectElement == nullptr;
  });
  if (_ancestorRenderObjectElement != nullptr) _ancestorRenderObjectElement->insertRenderObjectChild(_renderObject, slot);
  applyParentData();
}

void RenderObjectElement::detachRenderObject() {
  if (_ancestorRenderObjectElement != nullptr) {
    _ancestorRenderObjectElement->removeRenderObjectChild(*_renderObject, slot());
    _ancestorRenderObjectElement = nullptr;
  }
  updateSlotValue({});
}

void RenderObjectElement::updateSlot(Slot newSlot) {
  const Slot oldSlot = slot();
  updateSlotValue(newSlot);
  if (_ancestorRenderObjectElement != nullptr) {
    _ancestorRenderObjectElement->moveRenderObjectChild(*_renderObject, oldSlot, newSlot);
  }
}

void RenderObjectElement::updateSlotValue(Slot slot) { Element::updateSlot(slot); }

void RenderObjectElement::applyParentData() {
  for (Element* e = parent(); e != nullptr && e != _ancestorRenderObjectElement; e = e->parent()) {
    if (auto* data = dynamic_cast<ParentDataElement*>(e)) {
      static_cast<const ParentDataWidget&>(*data->widget()).applyParentData(*_renderObject);
    }
  }
}

// ---- LeafRenderObjectElement ----

void LeafRenderObjectElement::insertRenderObjectChild(RenderObjectPtr, Slot) {
  throw std::logic_error(widget()->typeName() + " takes no children");
}
void LeafRenderObjectElement::moveRenderObjectChild(RenderObject&, Slot, Slot) {
  throw std::logic_error(widget()->typeName() + " takes no children");
}
void LeafRenderObjectElement::removeRenderObjectChild(RenderObject&, Slot) {
  throw std::logic_error(widget()->typeName() + " takes no children");
}

// ---- SingleChildRenderObjectElement ----

SingleChildRenderObjectElement::~SingleChildRenderObjectElement() = default;

WidgetPtr SingleChildRenderObjectElement::childWidget() const {
  return static_cast<const SingleChildRenderObjectWidget&>(*widget()).child();
}

void SingleChildRenderObjectElement::mount(Element* parent, Slot slot) {
  RenderObjectElement::mount(parent, slot);
  _child = updateChild(nullptr, childWidget(), Slot{});
}

void SingleChildRenderObjectElement::update(WidgetPtr newWidget) {
  RenderObjectElement::update(std::move(newWidget));
  _child = updateChild(_child, childWidget(), Slot{});
}

void SingleChildRenderObjectElement::visitChildren(const std::function<void(Element&)>& visitor) const {
  if (_child) visitor(*_child);
}

void SingleChildRenderObjectElement::forgetChild(Element& child) {
  if (_child.get() == &child) _child.reset();
}

void SingleChildRenderObjectElement::insertRenderObjectChild(RenderObjectPtr child, Slot) {
  renderObject().setChildRenderObject(std::move(child));
}

void SingleChildRenderObjectElement::moveRenderObjectChild(RenderObject&, Slot, Slot) {
  // A single child has only one place.
}

void SingleChildRenderObjectElement::removeRenderObjectChild(RenderObject&, Slot) {
  renderObject().setChildRenderObject(nullptr);
}

// ---- MultiChildRenderObjectElement ----

MultiChildRenderObjectElement::~MultiChildRenderObjectElement() = default;

void MultiChildRenderObjectElement::mount(Element* parent, Slot slot) {
  RenderObjectElement::mount(parent, slot);
  const WidgetList& widgets = static_cast<const MultiChildRenderObjectWidget&>(*widget()).children();
  _children.clear();
  _children.reserve(widgets.size());
  Element* previous = nullptr;
  for (std::size_t i = 0; i < widgets.size(); ++i) {
    if (!widgets[i]) throw std::invalid_argument(describe() + ": a null child widget");
    ElementPtr child = inflateWidget(widgets[i], Slot{int(i), previous});
    previous = child.get();
    _children.push_back(std::move(child));
  }
}

void MultiChildRenderObjectElement::update(WidgetPtr newWidget) {
  RenderObjectElement::update(std::move(newWidget));
  const WidgetList& widgets = static_cast<const MultiChildRenderObjectWidget&>(*widget()).children();
  _children = updateChildren(_children, widgets, _forgotten);
  _forgotten.clear();
}

void MultiChildRenderObjectElement::visitChildren(const std::function<void(Element&)>& visitor) const {
  for (const auto& child : _children) {
    if (child && _forgotten.count(child.get()) == 0) visitor(*child);
  }
}

void MultiChildRenderObjectElement::forgetChild(Element& child) { _forgotten.insert(&child); }

namespace {

RenderObject* renderObjectAfter(const Slot& slot) {
  return slot.previous != nullptr ? slot.previous->renderObjectForChildModel() : nullptr;
}

}  // namespace

void MultiChildRenderObjectElement::insertRenderObjectChild(RenderObjectPtr child, Slot slot) {
  renderObject().insertChildRenderObject(std::move(child), renderObjectAfter(slot));
}

void MultiChildRenderObjectElement::moveRenderObjectChild(RenderObject& child, Slot, Slot newSlot) {
  renderObject().moveChildRenderObject(child, renderObjectAfter(newSlot));
}

void MultiChildRenderObjectElement::removeRenderObjectChild(RenderObject& child, Slot) {
  renderObject().removeChildRenderObject(child);
}

}  // namespace korvel::toolkit::ui
