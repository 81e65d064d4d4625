#pragma once

// The result step's drawing of the planned route, in a framed box: the user on one side; on
// the other an arrow, the exit's flag (one VPN) or a route mark (pair), the exit's country in
// bold (a pair: the pair's exit country) with its measured time in green when known, and
// under it how the route goes. With direct sites a second row says they go past the tunnel.
//
//   NopayRouteDrawing::create({.exit = plan.exit, .pair = false, .direct = true, .directRu = true})

#include <optional>
#include <string>

#include "app/features/nopay/flow_b/quiz/nopay_quiz_exit.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct NopayRouteDrawingProps {
  toolkit::ui::KeyRef key;
  // One VPN's exit; none in pair mode or without exits.
  std::optional<NopayQuizExit> exit;
  std::string pairCountryName;
  bool pair = false;
  bool direct = false;
  bool directRu = false;
  // The pair's entry lies in the user's own country.
  bool pairExact = false;
};

class NopayRouteDrawing final
    : public toolkit::ui::PropsWidget<NopayRouteDrawing, toolkit::ui::StatelessWidget, NopayRouteDrawingProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
