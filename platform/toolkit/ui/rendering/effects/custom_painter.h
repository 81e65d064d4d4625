#pragma once

// CustomPainter: code that draws on a Canvas for a CustomPaint widget (rings, arcs, globes).
//
//   class RingPainter final : public CustomPainter {
//    public:
//     RingPainter(double progress, Color color) : _progress(progress), _color(color) {}
//     void paint(Canvas& canvas, Size size) const override { ... canvas.drawArc(...) ... }
//     bool shouldRepaint(const CustomPainter& old) const override {
//       auto& o = static_cast<const RingPainter&>(old);
//       return o._progress != _progress || o._color != _color;
//     }
//   };
//
// A new painter replacing one of the same type is asked shouldRepaint(old): false keeps the
// picture (the render object is not marked for painting). A painter of another type always
// repaints. `repaint` (optional) is listened to while the painter is in use and repaints on
// every notification: an animation can drive the painter without rebuilding the widget.
// Painters are immutable and shared.

#include <memory>
#include <optional>

#include "platform/toolkit/ui/foundation/offset.h"
#include "platform/toolkit/ui/foundation/size.h"
#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/rendering/repaint_source.h"

namespace korvel::toolkit::ui {

class CustomPainter {
 public:
  explicit CustomPainter(RepaintSourceRef repaint = nullptr) : _repaint(std::move(repaint)) {}
  virtual ~CustomPainter() = default;
  CustomPainter(const CustomPainter&) = delete;
  CustomPainter& operator=(const CustomPainter&) = delete;

  // Draws into `canvas`, whose origin is the box's top-left; `size` is the box's size. The
  // canvas is not clipped to the box.
  virtual void paint(Canvas& canvas, Size size) const = 0;
  // Whether the picture may differ from `oldDelegate`'s (a painter of the same type).
  virtual bool shouldRepaint(const CustomPainter& oldDelegate) const = 0;
  // Whether a point (box coordinates) hits the painting; unset: every point of the box.
  virtual std::optional<bool> hitTest(Offset position) const {
    (void)position;
    return std::nullopt;
  }

  const RepaintSourceRef& repaint() const { return _repaint; }

 private:
  RepaintSourceRef _repaint;
};

using CustomPainterRef = std::shared_ptr<const CustomPainter>;

}  // namespace korvel::toolkit::ui
