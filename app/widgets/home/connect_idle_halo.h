#pragma once

// ConnectIdleHalo: the halo that breathes around the power ring while the tunnel is off:
// three thin rings that rise out of the ring's rim and fade as they widen, one after the
// other (a 2.4 s cycle). With the platform's disable-animations setting, or in TV mode, it
// is a still picture. It takes no input.
//
//   ConnectIdleHalo::create({.size = ringSide})

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ConnectIdleHaloProps {
  toolkit::ui::KeyRef key;
  // The ring box's side.
  double size = 0;
};

class ConnectIdleHalo final
    : public toolkit::ui::PropsWidget<ConnectIdleHalo, toolkit::ui::StatefulWidget, ConnectIdleHaloProps> {
 public:
  static constexpr double kStillAge = 0.16;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// One ring of the halo at age q (0..1) for a ring box of side `size`: its diameter, its
// line width and its opacity. The ring image's side is the box's minus 64 (nothing for a box
// of 64 or less).
struct IdleHaloRing {
  double diameter = 0;
  double lineWidth = 0;
  double opacity = 0;
};
IdleHaloRing idleHaloRing(double size, double age);

}  // namespace korvel::app
