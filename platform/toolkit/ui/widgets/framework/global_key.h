#pragma once

// GlobalKey: a key unique in the whole tree, equal only to itself. Its element can be
// reached from anywhere, and a widget with a GlobalKey that moves to another parent within
// one frame keeps its element and state (reparenting).
//
//   auto ringSlotKey = GlobalKey::make("ring slot");            // the label is for debugging
//   SizedBox::create({.key = ringSlotKey, .height = 200, .child = ...});
//   // after layout (a post-frame callback):
//   if (auto rect = ringSlotKey->currentGlobalRect()) use(rect->top, rect->bottom);
//   RenderBox* box = ringSlotKey->currentRenderBox();        // null when not mounted
//   auto* state = ringSlotKey->currentState<SheetState>();   // a StatefulWidget's state
//   BuildContext* context = ringSlotKey->currentContext();
//
// Two mounted widgets must not share one GlobalKey; the later one takes the element.

#include <memory>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/foundation/rect.h"

namespace korvel::toolkit::ui {

class BuildContext;
class Element;
class RenderBox;
class RenderObject;
class StateBase;
class Widget;

class GlobalKey : public Key {
 public:
  explicit GlobalKey(std::string debugLabel = {}) : _debugLabel(std::move(debugLabel)) {}
  static std::shared_ptr<const GlobalKey> make(std::string debugLabel = {}) {
    return std::make_shared<const GlobalKey>(std::move(debugLabel));
  }

  const std::string& debugLabel() const { return _debugLabel; }
  std::string describe() const override;

  // The mounted element holding this key (null when none).
  Element* currentElement() const { return _element; }
  BuildContext* currentContext() const;
  const Widget* currentWidget() const;
  StateBase* currentStateBase() const;
  template <class T>
  T* currentState() const {
    return dynamic_cast<T*>(currentStateBase());
  }
  // The element's render object (its own, or the nearest below it).
  RenderObject* currentRenderObject() const;
  RenderBox* currentRenderBox() const;
  // The box's rectangle in view coordinates, only when it is attached and laid out.
  std::optional<Rect> currentGlobalRect() const;

 protected:
  bool equalsSameType(const Key& other) const override { return this == &other; }
  std::size_t hashContents() const override { return std::hash<const void*>{}(this); }

 private:
  friend class Element;
  std::string _debugLabel;
  mutable Element* _element = nullptr;
};

using GlobalKeyRef = std::shared_ptr<const GlobalKey>;

// The GlobalKey of a widget's key, or null.
const GlobalKey* asGlobalKey(const KeyRef& key);

}  // namespace korvel::toolkit::ui
