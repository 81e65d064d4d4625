#pragma once

// TvFullFrameBackdrop: the dark rectangle behind the centred TV column. A single-child box
// (RenderTvFullFrameBackdrop) sized like its child, which paints a TvFullFrameLayer over its
// whole rectangle and then the child above it.
//
// The layer flips its colour each time it is composed, between 0xFF0A1221 (on) and
// 0xFF0A1220 (off; a new layer starts off, so its first composition is 0xFF0A1221), so that
// no two composed frames are byte-identical (some TV compositors stop presenting a window
// whose frames do not change). A rectangle without a positive width or height records no
// picture; the child is painted all the same. Painting here is immediate, so every paint is
// a composition: the box keeps its layer while the rectangle stays the same and replaces it
// by a new one for another rectangle; it releases the layer when it leaves the tree.

#include <cstdint>
#include <memory>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"
#include "platform/toolkit/ui/widgets/framework/render_object_widget.h"

namespace korvel::app::detail {

class TvFullFrameLayer {
 public:
  explicit TvFullFrameLayer(toolkit::ui::Rect rect) : _rect(rect) {}

  const toolkit::ui::Rect& rect() const { return _rect; }
  // Composes the layer into `scene`: flips the colour and fills the rectangle with it;
  // nothing (and no flip) for an empty rectangle. Answers whether a picture was added.
  bool addToScene(toolkit::ui::Canvas& scene);
  // How many pictures it added.
  std::uint64_t pictures() const { return _pictures; }
  bool toggle() const { return _toggle; }

 private:
  toolkit::ui::Rect _rect;
  bool _toggle = false;
  std::uint64_t _pictures = 0;
};

class RenderTvFullFrameBackdrop final : public toolkit::ui::RenderProxyBox {
 public:
  void paint(toolkit::ui::PaintingContext& context, toolkit::ui::Offset offset) override;
  void detach() override;
  // The layer held now; none before the first paint and after the box left the tree.
  const std::shared_ptr<TvFullFrameLayer>& layer() const { return _layer; }

 private:
  std::shared_ptr<TvFullFrameLayer> _layer;
};

struct TvFullFrameBackdropProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::WidgetPtr child;
};

class TvFullFrameBackdrop final
    : public toolkit::ui::PropsWidget<TvFullFrameBackdrop, toolkit::ui::SingleChildRenderObjectWidget,
                                      TvFullFrameBackdropProps> {
 public:
  static constexpr toolkit::ui::Color kOffColor{0xFF0A1220};
  static constexpr toolkit::ui::Color kOnColor{0xFF0A1221};
  // The names the shell's earlier users know.
  static constexpr toolkit::ui::Color kEvenColor = kOffColor;
  static constexpr toolkit::ui::Color kOddColor = kOnColor;

  using PropsWidget::PropsWidget;
  const toolkit::ui::WidgetPtr& child() const override { return props.child; }
  toolkit::ui::RenderObjectPtr createRenderObject(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
