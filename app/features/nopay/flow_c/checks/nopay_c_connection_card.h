#pragma once

// The checks page's connection card: a power badge (green while connected), the status, the
// countdown of the current stage in large digits of fixed width (orange once the first stage
// is about to end) with the stage's whole time after it, the exit's place, and the route as
// flags: entry, arrow and exit for a pair, else the exit with the single route's words.

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "app/features/nopay/flow_c/checks/nopay_c_page_values.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct ConnectionCardProps {
  toolkit::ui::KeyRef key;
  NopayHomeView view;
  NopayCPageValues values;
};

class ConnectionCard final
    : public toolkit::ui::PropsWidget<ConnectionCard, toolkit::ui::StatelessWidget, ConnectionCardProps> {
 public:
  static constexpr const char* kKey = "nopay-c3-card";
  // The countdown's digits; its reader label is the countdown's text.
  static constexpr const char* kCountdownKey = "nopay-c3-countdown";
  static constexpr double kFlagSize = 16;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
