#pragma once

// What the layout and painting render-object tests share: a leaf box of a preferred size
// (optionally with a baseline and a colour), helpers to read a child's offset, to paint a
// box into an image and to hit-test it.

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <optional>
#include <vector>

#include "platform/toolkit/ui/painting/canvas.h"
#include "platform/toolkit/ui/painting/paint.h"
#include "platform/toolkit/ui/rendering/painting_context.h"
#include "platform/toolkit/ui/rendering/box/render_box.h"

namespace korvel::toolkit::ui::layout_testing {

// A leaf that wants `preferred` (within its constraints), stands on `baseline` when given,
// paints `color` when given, takes hits and counts its paints.
class RenderLeaf final : public RenderBox {
 public:
  explicit RenderLeaf(Size preferred, std::optional<Color> color = std::nullopt,
                      std::optional<double> baseline = std::nullopt)
      : _preferred(preferred), _color(color), _baseline(baseline) {}
  int paints = 0;
  void paint(PaintingContext& context, Offset offset) override {
    ++paints;
    if (_color) context.canvas().drawRect(Rect::fromOffsetSize(offset, size()), Paint::fill(*_color));
  }

 protected:
  Size computeDryLayout(const BoxConstraints& c) const override { return c.constrain(_preferred); }
  double computeMinIntrinsicWidth(double) const override { return _preferred.width; }
  double computeMaxIntrinsicWidth(double) const override { return _preferred.width; }
  double computeMinIntrinsicHeight(double) const override { return _preferred.height; }
  double computeMaxIntrinsicHeight(double) const override { return _preferred.height; }
  std::optional<double> computeDistanceToActualBaseline(TextBaseline) const override { return _baseline; }
  bool hitTestSelf(Offset) override { return true; }

 private:
  Size _preferred;
  std::optional<Color> _color;
  std::optional<double> _baseline;
};

inline std::shared_ptr<RenderLeaf> leaf(double w, double h, std::optional<Color> color = std::nullopt,
                                        std::optional<double> baseline = std::nullopt) {
  return std::make_shared<RenderLeaf>(Size(w, h), color, baseline);
}

// The child's top-left in its parent.
inline Offset offsetOf(const RenderObject& child) {
  const auto* data = child.parentDataAs<BoxParentData>();
  return data ? data->offset : Offset();
}

// Paints `box` (laid out) at the origin of a fresh image of `size` cleared to `background`.
inline QImage paintToImage(RenderBox& box, Size size, Color background = Color(0xFFFFFFFF),
                           double devicePixelRatio = 1.0) {
  QImage image(int(size.width * devicePixelRatio), int(size.height * devicePixelRatio),
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(QColor::fromRgba(background.value()));
  {
    Canvas canvas(image);
    PaintingContext context(canvas);
    context.paintChild(box, {});
    canvas.finish();
  }
  return image;
}

inline Color pixel(const QImage& image, int x, int y) { return Color(image.pixel(x, y)); }

// The render objects hit at `position` (box coordinates), innermost first.
inline std::vector<RenderObject*> hitPath(RenderBox& box, Offset position) {
  BoxHitTestResult result;
  box.hitTest(result, position);
  std::vector<RenderObject*> path;
  for (const auto& node : result.renderPath()) path.push_back(node.get());
  return path;
}

inline bool hits(RenderBox& box, Offset position, const RenderObject& target) {
  for (RenderObject* node : hitPath(box, position)) {
    if (node == &target) return true;
  }
  return false;
}

}  // namespace korvel::toolkit::ui::layout_testing
