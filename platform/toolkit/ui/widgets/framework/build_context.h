#pragma once

// BuildContext: a widget's place in the tree, as build methods and states see it (it is
// the element's interface). Typical uses:
//
//   const MediaQueryData& media = MediaQuery::of(context);       // and rebuild when it changes
//   auto* theme = context.dependOnInheritedWidgetOfExactType<AppTheme>();   // null when absent
//   auto* page = context.findAncestorStateOfType<HomePageState>();
//   if (auto size = context.size()) ...                           // after layout
//   RenderBox* box = context.findRenderBox();
//   context.mounted()                                             // false once removed
//
// Ancestor lookups walk up the element tree; dependOn... also registers this element as a
// dependent of the inherited widget, so it rebuilds when that widget changes.
//
// A context lives as long as its element: asynchronous work must not keep a BuildContext&
// across a wait; it keeps the State (std::weak_ptr, or checks state.mounted()) and asks the
// state for its context again.

#include <functional>
#include <optional>
#include <typeindex>
#include <typeinfo>

#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::toolkit::ui {

class BuildOwner;
class Element;
class RenderBox;
class RenderObject;
class StateBase;

class BuildContext {
 public:
  virtual ~BuildContext() = default;

  // The widget this context currently holds.
  virtual const WidgetPtr& widget() const = 0;
  // True from mounting until the element is unmounted for good.
  virtual bool mounted() const = 0;
  virtual BuildOwner* owner() const = 0;
  virtual Element& element() = 0;
  virtual const Element& element() const = 0;

  // The nearest render object at or below this element (its own for a render-object
  // element); null when there is none.
  virtual RenderObject* findRenderObject() const = 0;
  // That render object when it is a box.
  RenderBox* findRenderBox() const;
  // The size of that box once laid out; empty before layout or without a box.
  std::optional<Size> size() const;

  // Calls visitor for the parent, grandparent, ... until it returns false.
  virtual void visitAncestorElements(const std::function<bool(Element& ancestor)>& visitor) const = 0;
  virtual void visitChildElements(const std::function<void(Element& child)>& visitor) const = 0;

  // The nearest enclosing T (an InheritedWidget type); this element then rebuilds when it
  // changes. Null when there is none.
  template <class T>
  const T* dependOnInheritedWidgetOfExactType() {
    return static_cast<const T*>(dependOnInheritedOfType(typeid(T)));
  }
  // The same without the dependency.
  template <class T>
  const T* getInheritedWidgetOfExactType() const {
    return static_cast<const T*>(inheritedOfType(typeid(T)));
  }
  // The state of the nearest ancestor StatefulElement whose state is a T.
  template <class T>
  T* findAncestorStateOfType() const {
    T* found = nullptr;
    visitAncestorElements([&](Element& e) {
      found = dynamic_cast<T*>(stateOf(e));
      return found == nullptr;
    });
    return found;
  }
  // The state of the farthest ancestor whose state is a T (the root navigator).
  template <class T>
  T* findRootAncestorStateOfType() const {
    T* found = nullptr;
    visitAncestorElements([&](Element& e) {
      if (T* state = dynamic_cast<T*>(stateOf(e))) found = state;
      return true;
    });
    return found;
  }
  // The nearest ancestor widget whose dynamic type is exactly T.
  template <class T>
  const T* findAncestorWidgetOfExactType() const {
    const T* found = nullptr;
    visitAncestorElements([&](Element& e) {
      const Widget* w = widgetOf(e);
      if (w != nullptr && typeid(*w) == typeid(T)) found = static_cast<const T*>(w);
      return found == nullptr;
    });
    return found;
  }
  // The render object of the nearest ancestor render-object element that is a T.
  template <class T>
  T* findAncestorRenderObjectOfType() const {
    T* found = nullptr;
    visitAncestorElements([&](Element& e) {
      found = dynamic_cast<T*>(ownRenderObjectOf(e));
      return found == nullptr;
    });
    return found;
  }

 protected:
  virtual const Widget* dependOnInheritedOfType(const std::type_info& type) = 0;
  virtual const Widget* inheritedOfType(const std::type_info& type) const = 0;

  // Accessors for the templates above (Element is incomplete here).
  static StateBase* stateOf(Element& element);
  static const Widget* widgetOf(Element& element);
  static RenderObject* ownRenderObjectOf(Element& element);
};

}  // namespace korvel::toolkit::ui
