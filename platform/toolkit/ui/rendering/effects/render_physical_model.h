#pragma once

// RenderPhysicalModel: a surface lifted above the page: a shape (rectangle with a border
// radius, or circle) filled with `color`, with a soft shadow beneath it that grows with
// `elevation`, and its child clipped to the shape (unless clipBehavior is none).
//
//   auto card = std::make_shared<RenderPhysicalModel>(PhysicalModelSettings{
//       .borderRadius = BorderRadius::circular(16), .elevation = 6, .color = Color(0xFF141C2B)});

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/painting/decoration/border_radius.h"
#include "platform/toolkit/ui/painting/decoration/box_shape.h"
#include "platform/toolkit/ui/painting/path.h"
#include "platform/toolkit/ui/rendering/clip.h"
#include "platform/toolkit/ui/rendering/box/render_box_with_child.h"

namespace korvel::toolkit::ui {

struct PhysicalModelSettings {
  BoxShape shape = BoxShape::rectangle;
  BorderRadius borderRadius;
  double elevation = 0;
  Color color{0xFFFFFFFF};
  Color shadowColor{0xFF000000};
  Clip clipBehavior = Clip::none;
  bool operator==(const PhysicalModelSettings&) const = default;
};

class RenderPhysicalModel final : public RenderProxyBox {
 public:
  explicit RenderPhysicalModel(PhysicalModelSettings settings = {}) : _settings(settings) {}

  const PhysicalModelSettings& settings() const { return _settings; }
  void setSettings(const PhysicalModelSettings& settings);
  // The shape in box coordinates.
  Path shapePath() const;

  void paint(PaintingContext& context, Offset offset) override;
  Rect paintBounds() const override;
  bool hitTest(BoxHitTestResult& result, Offset position) override;

 protected:
  bool hitTestSelf(Offset position) override;

 private:
  PhysicalModelSettings _settings;
};

}  // namespace korvel::toolkit::ui
