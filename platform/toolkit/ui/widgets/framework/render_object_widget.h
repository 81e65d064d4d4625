#pragma once

// Widgets that make render objects, and their elements.
//
//   struct PaddingProps { KeyRef key; EdgeInsetsGeometry padding; WidgetPtr child; };
//   class Padding final : public PropsWidget<Padding, SingleChildRenderObjectWidget, PaddingProps> {
//    public:
//     using PropsWidget::PropsWidget;
//     const WidgetPtr& child() const override { return props.child; }
//     RenderObjectPtr createRenderObject(BuildContext& context) const override {
//       return std::make_shared<RenderPadding>(props.padding, Directionality::of(context));
//     }
//     void updateRenderObject(BuildContext& context, RenderObject& object) const override {
//       auto& r = static_cast<RenderPadding&>(object);
//       r.setPadding(props.padding);
//       r.setTextDirection(Directionality::of(context));
//     }
//   };
//
// Leaf widgets have no child, single-child widgets child() (may be null), multi-child
// widgets children(). A multi-child element matches old and new children by key (and by
// position for unkeyed children at the ends): a keyed child that moves keeps its element,
// its state and its render object. Each render object's debugCreator() is its widget's
// type name.

#include <memory>
#include <set>
#include <vector>

#include "platform/toolkit/ui/rendering/render_object.h"
#include "platform/toolkit/ui/widgets/framework/element.h"

namespace korvel::toolkit::ui {

class RenderObjectWidget : public Widget {
 public:
  using Widget::Widget;
  virtual RenderObjectPtr createRenderObject(BuildContext& context) const = 0;
  // Brings the render object in step with this configuration (called on every rebuild).
  virtual void updateRenderObject(BuildContext& context, RenderObject& renderObject) const {
    (void)context;
    (void)renderObject;
  }
  // The element let go of the render object (it is about to be dropped).
  virtual void didUnmountRenderObject(RenderObject& renderObject) const { (void)renderObject; }
};

class LeafRenderObjectWidget : public RenderObjectWidget {
 public:
  using RenderObjectWidget::RenderObjectWidget;
  ElementPtr createElement() const override;
};

class SingleChildRenderObjectWidget : public RenderObjectWidget {
 public:
  using RenderObjectWidget::RenderObjectWidget;
  // Null for no child.
  virtual const WidgetPtr& child() const = 0;
  ElementPtr createElement() const override;
};

class MultiChildRenderObjectWidget : public RenderObjectWidget {
 public:
  using RenderObjectWidget::RenderObjectWidget;
  // Null entries are not allowed.
  virtual const WidgetList& children() const = 0;
  ElementPtr createElement() const override;
};

class RenderObjectElement : public Element {
 public:
  using Element::Element;
  ~RenderObjectElement() override;

  RenderObject& renderObject() const { return *_renderObject; }
  const RenderObjectPtr& renderObjectPtr() const { return _renderObject; }
  RenderObject* findRenderObject() const override { return _renderObject.get(); }
  RenderObject* renderObjectForChildModel() const override { return _renderObject.get(); }

  void mount(Element* parent, Slot slot) override;
  void update(WidgetPtr newWidget) override;
  void unmount() override;
  void attachRenderObject(Slot slot) override;
  void detachRenderObject() override;
  void updateSlot(Slot slot) override;

  // A descendant's render object joins, moves within or leaves this one's child model.
  virtual void insertRenderObjectChild(RenderObjectPtr child, Slot slot) = 0;
  virtual void moveRenderObjectChild(RenderObject& child, Slot oldSlot, Slot newSlot) = 0;
  virtual void removeRenderObjectChild(RenderObject& child, Slot slot) = 0;

 protected:
  void performRebuild() override;
  const RenderObjectWidget& renderObjectWidget() const;

 private:
  // Parent-data widgets between this element and its ancestor render-object element write
  // into the render object's parent data.
  void applyParentData();
  // Sets the slot without moving the render object.
  void updateSlotValue(Slot slot);

  RenderObjectPtr _renderObject;
  RenderObjectElement* _ancestorRenderObjectElement = nullptr;
};

class LeafRenderObjectElement final : public RenderObjectElement {
 public:
  using RenderObjectElement::RenderObjectElement;
  void insertRenderObjectChild(RenderObjectPtr child, Slot slot) override;
  void moveRenderObjectChild(RenderObject& child, Slot oldSlot, Slot newSlot) override;
  void removeRenderObjectChild(RenderObject& child, Slot slot) override;
};

// One child, placed with setChildRenderObject. Also the element of the root (root_widget.h).
class SingleChildRenderObjectElement : public RenderObjectElement {
 public:
  using RenderObjectElement::RenderObjectElement;
  ~SingleChildRenderObjectElement() override;

  void mount(Element* parent, Slot slot) override;
  void update(WidgetPtr newWidget) override;
  void visitChildren(const std::function<void(Element& child)>& visitor) const override;
  void forgetChild(Element& child) override;
  void insertRenderObjectChild(RenderObjectPtr child, Slot slot) override;
  void moveRenderObjectChild(RenderObject& child, Slot oldSlot, Slot newSlot) override;
  void removeRenderObjectChild(RenderObject& child, Slot slot) override;

 protected:
  // The child widget of the current configuration.
  virtual WidgetPtr childWidget() const;

 private:
  ElementPtr _child;
};

class MultiChildRenderObjectElement final : public RenderObjectElement {
 public:
  using RenderObjectElement::RenderObjectElement;
  ~MultiChildRenderObjectElement() override;

  const std::vector<ElementPtr>& children() const { return _children; }

  void mount(Element* parent, Slot slot) override;
  void update(WidgetPtr newWidget) override;
  void visitChildren(const std::function<void(Element& child)>& visitor) const override;
  void forgetChild(Element& child) override;
  void insertRenderObjectChild(RenderObjectPtr child, Slot slot) override;
  void moveRenderObjectChild(RenderObject& child, Slot oldSlot, Slot newSlot) override;
  void removeRenderObjectChild(RenderObject& child, Slot slot) override;

 private:
  std::vector<ElementPtr> _children;
  std::set<Element*> _forgotten;
};

}  // namespace korvel::toolkit::ui
