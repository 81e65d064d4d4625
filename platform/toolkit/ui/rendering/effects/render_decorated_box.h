#pragma once

// RenderDecoratedBox: paints a BoxDecoration (colour or gradient, image, border, shadows,
// rounded or circular shape) behind its child, or in front of it with
// DecorationPosition::foreground. It takes its child's size like a proxy.
//
//   auto box = std::make_shared<RenderDecoratedBox>(BoxDecoration{.color = Color(0xFF101820),
//       .borderRadius = BorderRadius::circular(16)});
//   box->setImageConfiguration(&images);   // where a decoration image is loaded from
//
// A decoration image is requested on the first paint; when it arrives the box repaints.
// Only points inside the decorated shape hit the box itself (a circle's corners do not).

#include <memory>
#include <optional>

#include "platform/toolkit/ui/painting/decoration/box_decoration.h"
#include "platform/toolkit/ui/painting/decoration/box_decoration_painter.h"
#include "platform/toolkit/ui/painting/images/image_resolver.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

enum class DecorationPosition { background, foreground };

class RenderDecoratedBox final : public RenderProxyBox {
 public:
  explicit RenderDecoratedBox(BoxDecoration decoration = {},
                              DecorationPosition position = DecorationPosition::background,
                              TextDirection textDirection = TextDirection::ltr);
  ~RenderDecoratedBox() override;

  const BoxDecoration& decoration() const { return _decoration; }
  void setDecoration(BoxDecoration decoration);
  DecorationPosition position() const { return _position; }
  void setPosition(DecorationPosition position);
  TextDirection textDirection() const { return _textDirection; }
  void setTextDirection(TextDirection direction);
  // Where decoration images load from (not owned; null leaves images out).
  void setImageConfiguration(const ImageConfiguration* images);

  void paint(PaintingContext& context, Offset offset) override;
  Rect paintBounds() const override;
  void detach() override;

 protected:
  bool hitTestSelf(Offset position) override;
  std::string debugDescribeProperties() const override;

 private:
  BoxDecorationPainter& painter();

  BoxDecoration _decoration;
  DecorationPosition _position;
  TextDirection _textDirection;
  const ImageConfiguration* _images = nullptr;
  std::unique_ptr<BoxDecorationPainter> _painter;
};

}  // namespace korvel::toolkit::ui
