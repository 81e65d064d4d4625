#pragma once

// Element: an instance of a widget at a place in the tree. Elements persist across
// rebuilds; widgets are replaced. The family:
//
//   Element                  the base: lifecycle, children updates, inherited lookups
//   ComponentElement         builds one child widget (build()); stateless and stateful
//     StatelessElement       (stateless_widget.h)   build = widget.build(context)
//     StatefulElement        (state.h)              build = state.build(context)
//     ProxyElement           child = widget.child(); base of InheritedElement
//                            (inherited_widget.h) and ParentDataElement (parent_data_widget.h)
//   RenderObjectElement      owns a render object (render_object_widget.h): leaf, single
//                            child and multi child (keyed diffing)
//
// Lifecycle: initial -> mount() -> active -> deactivate() (removed from the tree, kept until
// the end of the frame: a GlobalKey may move it elsewhere) -> unmount() at the end of the
// frame (states disposed, children first) -> defunct. A deactivated element that is put
// back (activate()) keeps its state.
//
// Slots: where a child sits in its parent: for a list, its index and the element before it
// (whose render object the child's render object is inserted after).
//
// Introspection: parent(), visitChildren(), depth(), widget()->typeName(), toStringDeep().

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::toolkit::ui {

class BuildOwner;
class InheritedElement;
class GlobalKey;

enum class ElementLifecycle { initial, active, inactive, defunct };

struct Slot {
  int index = 0;
  // The element before this child in its parent's list (null: first, or a single child).
  Element* previous = nullptr;
  bool operator==(const Slot&) const = default;
};

class Element : public BuildContext, public std::enable_shared_from_this<Element> {
 public:
  explicit Element(WidgetPtr widget);
  ~Element() override;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // ---- BuildContext ----
  const WidgetPtr& widget() const override { return _widget; }
  bool mounted() const override {
    return _lifecycle == ElementLifecycle::active || _lifecycle == ElementLifecycle::inactive;
  }
  BuildOwner* owner() const override { return _owner; }
  Element& element() override { return *this; }
  const Element& element() const override { return *this; }
  RenderObject* findRenderObject() const override;
  void visitAncestorElements(const std::function<bool(Element& ancestor)>& visitor) const override;
  void visitChildElements(const std::function<void(Element& child)>& visitor) const override { visitChildren(visitor); }

  // ---- tree ----
  Element* parent() const { return _parent; }
  // 1 for the root.
  int depth() const { return _depth; }
  const Slot& slot() const { return _slot; }
  ElementLifecycle lifecycle() const { return _lifecycle; }
  bool active() const { return _lifecycle == ElementLifecycle::active; }
  // Children in order.
  virtual void visitChildren(const std::function<void(Element& child)>& visitor) const;
  // The render object this element contributes to its ancestor render object (its own, or
  // its child's for a component); null when none.
  virtual RenderObject* renderObjectForChildModel() const;
  // The state of a StatefulElement, else null.
  virtual StateBase* stateBase() const { return nullptr; }

  // ---- building ----
  bool dirty() const { return _dirty; }
  // Schedules a rebuild of this element in the next frame's build.
  void markNeedsBuild();
  // Rebuilds when dirty (or when forced) and active.
  void rebuild(bool force = false);
  // An inherited widget this element depends on changed.
  virtual void didChangeDependencies();

  // ---- lifecycle (called by the parent and the build owner) ----
  // The root element gets its owner before mounting; others take their parent's.
  void assignOwner(BuildOwner& owner) { _owner = &owner; }
  virtual void mount(Element* parent, Slot slot);
  virtual void update(WidgetPtr newWidget);
  virtual void activate();
  virtual void deactivate();
  virtual void unmount();
  virtual void attachRenderObject(Slot slot);
  virtual void detachRenderObject();
  // The parent moved this element to another slot.
  virtual void updateSlot(Slot slot);
  // Removes `child` from this element's children without deactivating it (a GlobalKey
  // took it elsewhere).
  virtual void forgetChild(Element& child);

  // ---- diagnostics ----
  // "Padding", or with the key: "Padding [ValueKey(3)]".
  std::string describe() const;
  // This element and its descendants, one line each, indented by depth.
  std::string toStringDeep() const;

 protected:
  // The core of reconciliation: updates `child` to `newWidget`, or replaces it, or removes
  // it (newWidget null); answers the element now in that place.
  ElementPtr updateChild(ElementPtr child, WidgetPtr newWidget, Slot newSlot);
  // Keyed diffing of a list: old children against new widgets. Children in `forgotten`
  // (taken by GlobalKeys) are skipped.
  std::vector<ElementPtr> updateChildren(const std::vector<ElementPtr>& oldChildren, const WidgetList& newWidgets,
                                         const std::set<Element*>& forgotten = {});
  ElementPtr inflateWidget(WidgetPtr widget, Slot slot);
  void deactivateChild(Element& child);
  void updateSlotForChild(Element& child, Slot slot);
  virtual void performRebuild() = 0;

  // The inherited element of a type above this element (null when none).
  InheritedElement* inheritedElementOfType(const std::type_info& type) const;
  const Widget* dependOnInheritedOfType(const std::type_info& type) override;
  const Widget* inheritedOfType(const std::type_info& type) const override;
  // Inherited elements see themselves here too (InheritedElement overrides).
  virtual void updateInheritance();

  using InheritedMap = std::unordered_map<std::type_index, InheritedElement*>;
  std::shared_ptr<const InheritedMap> _inheritedElements;
  bool _dirty = true;
  bool _inDirtyList = false;

 private:
  friend class BuildOwner;
  friend class InheritedElement;
  // Called after an element was taken from the inactive list (GlobalKey reparenting).
  void activateWithParent(Element* parent, Slot slot);
  // Takes back the element of a GlobalKey for re-use here: from the inactive list, or from
  // its old parent. Null when there is none.
  ElementPtr retakeInactiveElement(const GlobalKey& key, const Widget& newWidget);
  void updateDepth(int parentDepth);
  void describeDeep(std::string& out, int indent) const;

  WidgetPtr _widget;
  Element* _parent = nullptr;
  Slot _slot;
  int _depth = 0;
  BuildOwner* _owner = nullptr;
  ElementLifecycle _lifecycle = ElementLifecycle::initial;
  std::set<InheritedElement*> _dependencies;
  bool _hadUnsatisfiedDependencies = false;
};

// An element that builds one child widget.
class ComponentElement : public Element {
 public:
  using Element::Element;
  ~ComponentElement() override;

  void mount(Element* parent, Slot slot) override;
  void visitChildren(const std::function<void(Element& child)>& visitor) const override;
  void forgetChild(Element& child) override;
  Element* child() const { return _child.get(); }

 protected:
  // The child widget; a null result is shown as an empty box, and an exception is reported
  // to the unhandled-error handler and shown as an empty box too.
  virtual WidgetPtr build() = 0;
  // Mount-time set-up before the first build (initState for stateful elements).
  virtual void firstBuild() { rebuild(); }
  void performRebuild() override;

 private:
  ElementPtr _child;
};

// Base of widgets with exactly one child given in their configuration (inherited and
// parent-data widgets).
class ProxyWidget : public Widget {
 public:
  using Widget::Widget;
  virtual const WidgetPtr& child() const = 0;
};

class ProxyElement : public ComponentElement {
 public:
  using ComponentElement::ComponentElement;
  void update(WidgetPtr newWidget) override;

 protected:
  WidgetPtr build() override;
  // The widget changed (before the rebuild): inherited elements notify dependents here.
  virtual void updated(const ProxyWidget& oldWidget);
};

}  // namespace korvel::toolkit::ui
