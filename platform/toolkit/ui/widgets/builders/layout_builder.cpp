#include "platform/toolkit/ui/widgets/builders/layout_builder.h"

#include <exception>

#include "platform/toolkit/async/unhandled_error.h"
#include "platform/toolkit/ui/rendering/layout/single_child/render_constraints_callback_box.h"
#include "platform/toolkit/ui/widgets/framework/build_owner.h"
#include "platform/toolkit/ui/widgets/framework/sized_box.h"

namespace korvel::toolkit::ui {

namespace {

// Builds the child inside the render object's layout, with the constraints it got.
class LayoutBuilderElement final : public RenderObjectElement {
 public:
  using RenderObjectElement::RenderObjectElement;

  void mount(Element* parent, Slot slot) override {
    RenderObjectElement::mount(parent, slot);
    box().setCallback([this](const BoxConstraints& constraints) { layoutCallback(constraints); });
  }

  void update(WidgetPtr newWidget) override {
    RenderObjectElement::update(std::move(newWidget));
    box().markNeedsCallback();
  }

  void unmount() override {
    box().setCallback({});
    RenderObjectElement::unmount();
  }

  void visitChildren(const std::function<void(Element&)>& visitor) const override {
    if (_child) visitor(*_child);
  }

  void forgetChild(Element& child) override {
    if (_child.get() == &child) _child.reset();
  }

  void insertRenderObjectChild(RenderObjectPtr child, Slot) override { box().setChildRenderObject(std::move(child)); }
  void moveRenderObjectChild(RenderObject&, Slot, Slot) override {}
  void removeRenderObjectChild(RenderObject&, Slot) override { box().setChildRenderObject(nullptr); }

 protected:
  // A dependency changed (or the element was marked): build again at the next layout.
  void performRebuild() override {
    box().markNeedsCallback();
    RenderObjectElement::performRebuild();
  }

 private:
  RenderConstraintsCallbackBox& box() const { return static_cast<RenderConstraintsCallbackBox&>(renderObject()); }

  void layoutCallback(const BoxConstraints& constraints) {
    owner()->buildScope(this, [&] {
      const auto& builder = static_cast<const LayoutBuilder&>(*widget()).props.builder;
      WidgetPtr built;
      try {
        if (builder) built = builder(*this, constraints);
      } catch (...) {
        async::reportUnhandledError(std::current_exception(), "build of " + widget()->describe());
        built = nullptr;
      }
      if (!built) built = SizedBox::shrink();
      _child = updateChild(_child, std::move(built), Slot{});
    });
  }

  ElementPtr _child;
};

}  // namespace

ElementPtr LayoutBuilder::createElement() const { return std::make_shared<LayoutBuilderElement>(shared_from_this()); }

RenderObjectPtr LayoutBuilder::createRenderObject(BuildContext&) const {
  return std::make_shared<RenderConstraintsCallbackBox>();
}

}  // namespace korvel::toolkit::ui
