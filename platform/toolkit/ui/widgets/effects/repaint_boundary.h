#pragma once

// RepaintBoundary: paints its child as a layer of its own (RenderRepaintBoundary), so the
// child's repaints stay inside its region and repaints around it leave the child alone.
//   RepaintBoundary::create({.child = ring})
//   RepaintBoundary::wrap(ring)              // the same, for a one-line change at a call site

#include <string>

#include "platform/toolkit/ui/foundation/key.h"
#include "platform/toolkit/ui/rendering/layers/render_repaint_boundary.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::toolkit::ui {

// The key of a boundary put around a keyed child (a list row): equal when the children's
// keys are equal, so the boundary moves with its row, yet never equal to the child's own
// key (finders by key find the row, not the boundary).
class BoundaryKey final : public Key {
 public:
  explicit BoundaryKey(KeyRef inner) : _inner(std::move(inner)) {}
  static KeyRef of(KeyRef inner) { return inner ? std::make_shared<const BoundaryKey>(std::move(inner)) : nullptr; }
  std::string describe() const override { return "BoundaryKey(" + (_inner ? _inner->describe() : "") + ")"; }

 protected:
  bool equalsSameType(const Key& other) const override {
    return keysEqual(_inner, static_cast<const BoundaryKey&>(other)._inner);
  }
  std::size_t hashContents() const override { return _inner ? _inner->hash() : 0; }

 private:
  KeyRef _inner;
};

struct RepaintBoundaryProps {
  KeyRef key;
  WidgetPtr child;
};

class RepaintBoundary final : public PropsWidget<RepaintBoundary, SingleChildRenderObjectWidget, RepaintBoundaryProps> {
 public:
  using PropsWidget::PropsWidget;
  static WidgetPtr wrap(WidgetPtr child) { return create({.child = std::move(child)}); }
  const WidgetPtr& child() const override { return props.child; }
  RenderObjectPtr createRenderObject(BuildContext& context) const override {
    (void)context;
    return std::make_shared<RenderRepaintBoundary>();
  }
};

}  // namespace korvel::toolkit::ui
