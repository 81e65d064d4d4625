#pragma once

// ReceivedSpeedLimitNote: the line that tells a guest ("speed_limit_owner_limited") or a
// company member ("speed_limit_company_limited") that the service they use is limited, with
// the rates (speedLimitValueText) as {value}, and under it "speed_limit_draxo_only".
//
//   ReceivedSpeedLimitNote::create({.limit = *limit, .company = service->isCompany()})

#include "app/models/speed_limit.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct ReceivedSpeedLimitNoteProps {
  toolkit::ui::KeyRef key;
  // The limit in force on the service (at least one rate present).
  SpeedLimitValue limit;
  // A company grant's limit; false: a share owner's.
  bool company = false;
};

class ReceivedSpeedLimitNote final
    : public toolkit::ui::PropsWidget<ReceivedSpeedLimitNote, toolkit::ui::StatelessWidget,
                                      ReceivedSpeedLimitNoteProps> {
 public:
  static constexpr const char* kKey = "received-speed-limit-note";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
