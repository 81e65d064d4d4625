#pragma once

// RotatingImage: an asset image of the app's bundle, square, that turns about its centre
// (one turn per period, clockwise) while `turning` is set and stands still otherwise. With
// the platform's disable-animations setting it stands still too.
//
//   RotatingImage::create({.asset = "assets/images/connect/do_connect_border.png", .size = 220,
//                          .turning = busy, .color = tint})

#include <chrono>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct RotatingImageProps {
  toolkit::ui::KeyRef key;
  std::string asset;
  double size = 0;
  bool turning = false;
  std::chrono::milliseconds period{1600};
  // Paints the image's shape in this colour; the image's own colours without one.
  std::optional<toolkit::ui::Color> color;
};

class RotatingImage final
    : public toolkit::ui::PropsWidget<RotatingImage, toolkit::ui::StatefulWidget, RotatingImageProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
