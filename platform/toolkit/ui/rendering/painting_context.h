#pragma once

// PaintingContext: what paint() draws with. Painting is immediate: everything goes
// straight into the frame's Canvas (painting/canvas.h). The push helpers wrap a painter
// callback in a canvas save/restore (or saveLayer) with an effect:
//
//   void RenderClipThing::paint(PaintingContext& context, Offset offset) {
//     context.pushClipRect(offset, Rect::fromOffsetSize({}, size()),
//                          [this](PaintingContext& c, Offset o) { c.paintChild(*child(), o); });
//   }
//   context.canvas().drawRect(Rect::fromOffsetSize(offset, size()), paint);
//   context.pushOpacity(offset, 128, painter);     // half transparent (alpha of 255)
//   context.pushTransform(offset, Transform::rotation(0.3), painter);
//
// Clip and transform arguments are in the painter's local coordinates, whose origin the
// painter receives as `offset` (the helpers keep offsets as they are: a clip rect is
// shifted by offset, a transform applies around offset).
//
// Repaint boundaries: paintChild records the area each boundary's layer covers (the paint
// bounds of everything painted under it, in view coordinates). A context made with a
// damage rect repaints only that rect of a retained frame (the canvas is clipped to it by
// the caller): a boundary that is not marked and lies wholly outside the rect keeps its
// pixels and is not painted at all.

#include <functional>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/rect.h"
#include "platform/toolkit/ui/foundation/rrect.h"
#include "platform/toolkit/ui/foundation/transform.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/render_object.h"

namespace korvel::toolkit::ui {

class PaintingContext {
 public:
  using Painter = std::function<void(PaintingContext& context, Offset offset)>;

  explicit PaintingContext(Canvas& canvas, std::optional<Rect> damage = std::nullopt)
      : _canvas(canvas), _damage(damage) {}
  PaintingContext(const PaintingContext&) = delete;
  PaintingContext& operator=(const PaintingContext&) = delete;

  Canvas& canvas() { return _canvas; }

  // Paints `child` with its top-left at `offset`.
  void paintChild(RenderObject& child, Offset offset);

  // Paints within `clipRect` (local to offset). Clip::none paints without clipping.
  void pushClipRect(Offset offset, const Rect& clipRect, const Painter& painter, Clip clip = Clip::hardEdge);
  void pushClipRRect(Offset offset, const RRect& clipRRect, const Painter& painter, Clip clip = Clip::antiAlias);
  void pushClipPath(Offset offset, const Path& clipPath, const Painter& painter, Clip clip = Clip::antiAlias);
  // Paints through `transform`, applied about the painter's origin at `offset`: points of
  // the painter map as offset + transform(p - offset).
  void pushTransform(Offset offset, const Transform& transform, const Painter& painter);
  // Paints into a layer composited with `alpha` (0..255): 0 paints nothing, 255 paints
  // directly. `bounds` (local to offset) limits the layer when given.
  void pushOpacity(Offset offset, int alpha, const Painter& painter, std::optional<Rect> bounds = std::nullopt);

 private:
  // Clip then paint, with the layer that antiAliasWithSaveLayer asks for.
  void clipAndPaint(Clip clip, const Rect& bounds, const std::function<void()>& applyClip, const Painter& painter,
                    Offset offset);

  // Adds `bounds` (view coordinates) to the layer being painted.
  void addToLayer(const Rect& bounds);

  Canvas& _canvas;
  std::optional<Rect> _damage;
  // The bounds gathered so far for each boundary being painted, innermost last.
  std::vector<std::optional<Rect>> _layers;
};

}  // namespace korvel::toolkit::ui
