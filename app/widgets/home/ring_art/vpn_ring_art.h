#pragma once

// VpnRingArt: the painted art inside the ring for the jelly, liquid and globe designs, a square of 0.88 of the ring image's side centred in the ring
// box. Its loop runs in every phase for the jelly and in every phase but off for the others;
// the period follows the design and the phase. Changing the design keeps the view and its
// loop and changes only the painter, the period and whether the loop runs.
//
//   VpnRingArt::create({.design = design, .phase = phase, .size = side, .flagCode = "de"})

#include <chrono>
#include <optional>
#include <string>

#include "app/models/connect_label.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// The status designs that paint inside the ring.
enum class RingArtDesign { globe, jelly, liquid };

struct VpnRingArtProps {
  toolkit::ui::KeyRef key;
  RingArtDesign design = RingArtDesign::globe;
  ConnectLabelPhase phase = ConnectLabelPhase::off;
  double size = 0;
  std::optional<std::string> flagCode;
};

// One loop's length for a design and phase, and whether the loop runs.
struct RingArtLoop {
  std::chrono::milliseconds period{0};
  bool running = false;
};
RingArtLoop ringArtLoop(RingArtDesign design, ConnectLabelPhase phase);

class VpnRingArt final : public toolkit::ui::PropsWidget<VpnRingArt, toolkit::ui::StatelessWidget, VpnRingArtProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
