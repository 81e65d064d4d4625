#include "platform/toolkit/ui/widgets/framework/element.h"

#include <stdexcept>
#include <unordered_map>

#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/widgets/framework/build_owner.h"
#include "platform/toolkit/ui/widgets/framework/global_key.h"
#include "platform/toolkit/ui/widgets/framework/inherited_widget.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

namespace {

// The one child of an element that has at most one (components), else null.
Element* onlyChild(const Element& element) {
  Element* found = nullptr;
  element.visitChildren([&](Element& child) {
    if (found == nullptr) found = &child;
  });
  return found;
}

}  // namespace

Element::Element(WidgetPtr widget) : _widget(std::move(widget)) {
  if (!_widget) throw std::invalid_argument("an element needs a widget");
}

Element::~Element() {
  if (const GlobalKey* key = asGlobalKey(_widget->key()); key != nullptr && key->_element == this) {
    key->_element = nullptr;
  }
}

RenderObject* Element::findRenderObject() const { return renderObjectForChildModel(); }

RenderObject* Element::renderObjectForChildModel() const {
  RenderObject* found = nullptr;
  visitChildren([&](Element& child) {
    if (found == nullptr) found = child.renderObjectForChildModel();
  });
  return found;
}

void Element::visitAncestorElements(const std::function<bool(Element&)>& visitor) const {
  for (Element* e = _parent; e != nullptr; e = e->_parent) {
    if (!visitor(*e)) break;
  }
}

void Element::visitChildren(const std::function<void(Element&)>&) const {}

void Element::markNeedsBuild() {
  if (!active()) return;
  if (_dirty && _inDirtyList) return;
  _dirty = true;
  if (_owner != nullptr) _owner->scheduleBuildFor(*this);
}

void Element::rebuild(bool force) {
  if (!active() || (!_dirty && !force)) return;
  performRebuild();
}

void Element::didChangeDependencies() { markNeedsBuild(); }

void Element::mount(Element* parent, Slot slot) {
  _parent = parent;
  _slot = slot;
  _lifecycle = ElementLifecycle::active;
  _depth = parent != nullptr ? parent->_depth + 1 : 1;
  if (parent != nullptr) _owner = parent->_owner;
  if (_owner == nullptr) throw std::logic_error("mounting " + describe() + " without a build owner");
  if (const GlobalKey* key = asGlobalKey(_widget->key())) key->_element = this;
  updateInheritance();
}

void Element::update(WidgetPtr newWidget) { _widget = std::move(newWidget); }

void Element::activate() {
  const bool hadDependencies = !_dependencies.empty() || _hadUnsatisfiedDependencies;
  _lifecycle = ElementLifecycle::active;
  _dependencies.clear();
  _hadUnsatisfiedDependencies = false;
  updateInheritance();
  if (_dirty && _owner != nullptr) _owner->scheduleBuildFor(*this);
  // Inherited data may differ at the new place.
  if (hadDependencies) didChangeDependencies();
}

void Element::deactivate() {
  // The list stays as it is: activate() reads it to decide whether to rebuild.
  for (InheritedElement* dependency : _dependencies) dependency->removeDependent(*this);
  _inheritedElements.reset();
  _lifecycle = ElementLifecycle::inactive;
}

void Element::unmount() {
  if (const GlobalKey* key = asGlobalKey(_widget->key()); key != nullptr && key->_element == this) {
    key->_element = nullptr;
  }
  _dependencies.clear();
  _lifecycle = ElementLifecycle::defunct;
}

void Element::attachRenderObject(Slot slot) {
  visitChildren([&](Element& child) { child.attachRenderObject(slot); });
  _slot = slot;
}

void Element::detachRenderObject() {
  visitChildren([](Element& child) { child.detachRenderObject(); });
  _slot = {};
}

void Element::updateSlot(Slot slot) { _slot = slot; }

void Element::forgetChild(Element&) {}

void Element::updateSlotForChild(Element& child, Slot slot) {
  // Down through components to the render-object element, which moves its render object.
  for (Element* e = &child; e != nullptr; e = onlyChild(*e)) {
    e->updateSlot(slot);
    if (dynamic_cast<RenderObjectElement*>(e) != nullptr) break;
  }
}

ElementPtr Element::updateChild(ElementPtr child, WidgetPtr newWidget, Slot newSlot) {
  if (!newWidget) {
    if (child) deactivateChild(*child);
    return nullptr;
  }
  if (child) {
    if (child->_widget == newWidget) {
      if (!(child->_slot == newSlot)) updateSlotForChild(*child, newSlot);
      return child;
    }
    if (Widget::canUpdate(*child->_widget, *newWidget)) {
      if (!(child->_slot == newSlot)) updateSlotForChild(*child, newSlot);
      child->update(std::move(newWidget));
      return child;
    }
    deactivateChild(*child);
  }
  return inflateWidget(std::move(newWidget), newSlot);
}

std::vector<ElementPtr> Element::updateChildren(const std::vector<ElementPtr>& oldChildren, const WidgetList& newWidgets,
                                                const std::set<Element*>& forgotten) {
  auto usable = [&](const ElementPtr& e) -> ElementPtr { return forgotten.count(e.get()) != 0 ? nullptr : e; };
  for (const auto& w : newWidgets) {
    if (!w) throw std::invalid_argument(describe() + ": a null child widget");
  }

  int newTop = 0;
  int oldTop = 0;
  int newBottom = int(newWidgets.size()) - 1;
  int oldBottom = int(oldChildren.size()) - 1;
  std::vector<ElementPtr> result(newWidgets.size());
  Element* previous = nullptr;

  // 1. Matching children at the top are updated in place.
  while (oldTop <= oldBottom && newTop <= newBottom) {
    ElementPtr oldChild = usable(oldChildren[std::size_t(oldTop)]);
    const WidgetPtr& newWidget = newWidgets[std::size_t(newTop)];
    if (!oldChild || !Widget::canUpdate(*oldChild->widget(), *newWidget)) break;
    ElementPtr updated = updateChild(oldChild, newWidget, Slot{newTop, previous});
    previous = updated.get();
    result[std::size_t(newTop)] = std::move(updated);
    ++newTop;
    ++oldTop;
  }

  // 2. Matching children at the bottom are only found now (updated in step 5, once the
  //    elements before them are in place).
  while (oldTop <= oldBottom && newTop <= newBottom) {
    ElementPtr oldChild = usable(oldChildren[std::size_t(oldBottom)]);
    if (!oldChild || !Widget::canUpdate(*oldChild->widget(), *newWidgets[std::size_t(newBottom)])) break;
    --oldBottom;
    --newBottom;
  }

  // 3. The old children in the middle: keyed ones are kept for matching, the rest go.
  const bool haveOldChildren = oldTop <= oldBottom;
  std::unordered_map<KeyRef, ElementPtr, KeyRefHash, KeyRefEqual> oldKeyed;
  for (; oldTop <= oldBottom; ++oldTop) {
    ElementPtr oldChild = usable(oldChildren[std::size_t(oldTop)]);
    if (!oldChild) continue;
    if (oldChild->widget()->key()) {
      oldKeyed.emplace(oldChild->widget()->key(), oldChild);
    } else {
      deactivateChild(*oldChild);
    }
  }

  // 4. The new children in the middle take the old child with their key, or a new element.
  for (; newTop <= newBottom; ++newTop) {
    const WidgetPtr& newWidget = newWidgets[std::size_t(newTop)];
    ElementPtr oldChild;
    if (haveOldChildren && newWidget->key()) {
      auto it = oldKeyed.find(newWidget->key());
      if (it != oldKeyed.end() && Widget::canUpdate(*it->second->widget(), *newWidget)) {
        oldChild = it->second;
        oldKeyed.erase(it);
      }
    }
    ElementPtr updated = updateChild(oldChild, newWidget, Slot{newTop, previous});
    previous = updated.get();
    result[std::size_t(newTop)] = std::move(updated);
  }

  // 5. The matching children at the bottom.
  newBottom = int(newWidgets.size()) - 1;
  oldBottom = int(oldChildren.size()) - 1;
  for (; oldTop <= oldBottom && newTop <= newBottom; ++oldTop, ++newTop) {
    ElementPtr updated = updateChild(oldChildren[std::size_t(oldTop)], newWidgets[std::size_t(newTop)],
                                     Slot{newTop, previous});
    previous = updated.get();
    result[std::size_t(newTop)] = std::move(updated);
  }

  // 6. Keyed old children nobody took.
  for (auto& [key, element] : oldKeyed) {
    if (forgotten.count(element.get()) == 0) deactivateChild(*element);
  }
  return result;
}

ElementPtr Element::inflateWidget(WidgetPtr widget, Slot slot) {
  if (const GlobalKey* key = asGlobalKey(widget->key())) {
    if (ElementPtr taken = retakeInactiveElement(*key, *widget)) {
      taken->activateWithParent(this, slot);
      return updateChild(taken, std::move(widget), slot);
    }
  }
  ElementPtr child = widget->createElement();
  child->mount(this, slot);
  return child;
}

ElementPtr Element::retakeInactiveElement(const GlobalKey& key, const Widget& newWidget) {
  Element* element = key._element;
  if (element == nullptr || element->_owner != _owner) return nullptr;
  if (!Widget::canUpdate(*element->_widget, newWidget)) return nullptr;
  for (const Element* e = this; e != nullptr; e = e->_parent) {
    if (e == element) throw std::logic_error(key.describe() + " is used inside its own subtree");
  }
  ElementPtr held = element->shared_from_this();
  if (Element* oldParent = element->_parent) {
    oldParent->forgetChild(*element);
    oldParent->deactivateChild(*element);
  }
  _owner->removeInactive(*element);
  return held;
}

void Element::activateWithParent(Element* parent, Slot slot) {
  _parent = parent;
  updateDepth(parent->_depth);
  std::function<void(Element&)> activateAll = [&](Element& e) {
    e.activate();
    e.visitChildren(activateAll);
  };
  activateAll(*this);
  attachRenderObject(slot);
}

void Element::updateDepth(int parentDepth) {
  const int expected = parentDepth + 1;
  if (_depth < expected) {
    _depth = expected;
    visitChildren([&](Element& child) { child.updateDepth(expected); });
  }
}

void Element::deactivateChild(Element& child) {
  child._parent = nullptr;
  child.detachRenderObject();
  _owner->addInactive(child.shared_from_this());
}

InheritedElement* Element::inheritedElementOfType(const std::type_info& type) const {
  if (!_inheritedElements) return nullptr;
  auto it = _inheritedElements->find(std::type_index(type));
  return it == _inheritedElements->end() ? nullptr : it->second;
}

const Widget* Element::dependOnInheritedOfType(const std::type_info& type) {
  InheritedElement* ancestor = inheritedElementOfType(type);
  if (ancestor == nullptr) {
    _hadUnsatisfiedDependencies = true;
    return nullptr;
  }
  _dependencies.insert(ancestor);
  ancestor->addDependent(*this);
  return ancestor->widget().get();
}

const Widget* Element::inheritedOfType(const std::type_info& type) const {
  InheritedElement* ancestor = inheritedElementOfType(type);
  return ancestor != nullptr ? ancestor->widget().get() : nullptr;
}

void Element::updateInheritance() { _inheritedElements = _parent != nullptr ? _parent->_inheritedElements : nullptr; }

std::string Element::describe() const {
  std::string out = _widget->describe();
  if (_dirty) out += " (dirty)";
  return out;
}

std::string Element::toStringDeep() const {
  std::string out;
  describeDeep(out, 0);
  return out;
}

void Element::describeDeep(std::string& out, int indent) const {
  out.append(std::size_t(indent) * 2, ' ');
  out += describe();
  out += '\n';
  visitChildren([&](Element& child) { child.describeDeep(out, indent + 1); });
}

// ---- ComponentElement ----

ComponentElement::~ComponentElement() = default;

void ComponentElement::mount(Element* parent, Slot slot) {
  Element::mount(parent, slot);
  firstBuild();
}

void ComponentElement::visitChildren(const std::function<void(Element&)>& visitor) const {
  if (_child) visitor(*_child);
}

void ComponentElement::forgetChild(Element& child) {
  if (_child.get() == &child) _child.reset();
}

void ComponentElement::performRebuild() {
  WidgetPtr built;
  try {
    built = build();
  } catch (...) {
    async::reportUnhandledError(std::current_exception(), "build of " + widget()->describe());
    built = nullptr;
  }
  // An empty box stands in for nothing (or a failed build), so the tree keeps its shape.
  if (!built) built = SizedBox::shrink();
  _dirty = false;
  _child = updateChild(_child, std::move(built), slot());
}

// ---- ProxyElement ----

void ProxyElement::update(WidgetPtr newWidget) {
  WidgetPtr old = widget();
  Element::update(std::move(newWidget));
  updated(static_cast<const ProxyWidget&>(*old));
  rebuild(true);
}

WidgetPtr ProxyElement::build() { return static_cast<const ProxyWidget&>(*widget()).child(); }

void ProxyElement::updated(const ProxyWidget&) {}

}  // namespace korvel::toolkit::ui
