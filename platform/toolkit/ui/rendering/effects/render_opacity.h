#pragma once

// RenderOpacity: paints its child partly transparent. At opacity 0 nothing is painted (and
// paintsChild() says so, for visibility checks), at 1 the child is painted directly, in
// between through a layer composited with the alpha. Hit testing is not affected: an
// invisible child still takes taps, as its layout is still there.
//
// alwaysIncludeSemantics is for the semantics layer (part two): a fully transparent child
// then still counts as present.

#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

class RenderOpacity final : public RenderProxyBox {
 public:
  explicit RenderOpacity(double opacity = 1.0, bool alwaysIncludeSemantics = false);

  double opacity() const { return _opacity; }
  // Clamped to 0..1.
  void setOpacity(double opacity);
  bool alwaysIncludeSemantics() const { return _alwaysIncludeSemantics; }
  void setAlwaysIncludeSemantics(bool value) { _alwaysIncludeSemantics = value; }
  // The layer alpha, 0..255.
  int alpha() const { return _alpha; }

  void paint(PaintingContext& context, Offset offset) override;
  bool paintsChild(const RenderObject& child) const override;

 protected:
  std::string debugDescribeProperties() const override;

 private:
  double _opacity;
  int _alpha;
  bool _alwaysIncludeSemantics;
};

}  // namespace korvel::toolkit::ui
