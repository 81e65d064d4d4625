#pragma once

// RotatingImage: an asset image of the app's bundle inside a margin of 32 on every side,
// filling its parent's box, that turns about its centre (one turn in 5 s, clockwise) while
// `spinning` is set. When it stops spinning it snaps back upright; it starts again from
// upright. It turns whenever it is asked to, also with the disable-animations setting (the
// ticker mode of a covered page still stops it).
//
//   RotatingImage::create({.asset = "assets/images/connect/do_connect_border.png",
//                          .spinning = busy, .tint = tint})

#include <chrono>
#include <optional>
#include <string>

#include "platform/toolkit/ui/foundation/color.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct RotatingImageProps {
  toolkit::ui::KeyRef key;
  std::string asset;
  bool spinning = false;
  // Paints the image's opaque shape in this colour only; the image's own colours without one.
  std::optional<toolkit::ui::Color> tint;
};

class RotatingImage final
    : public toolkit::ui::PropsWidget<RotatingImage, toolkit::ui::StatefulWidget, RotatingImageProps> {
 public:
  static constexpr std::chrono::seconds kTurn{5};
  static constexpr double kMargin = 32;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
