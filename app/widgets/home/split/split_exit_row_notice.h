#pragma once

// SplitExitRowNotice: under a service row, the inline warning that the service's split exit
// is unavailable: a small amber dot and "split_exit_row" with the exit's place name, reported
// once visible (reason "split_exit_unavailable_row", warning, inline) and again when the
// place name changes.

#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SplitExitRowNoticeProps {
  toolkit::ui::KeyRef key;
  std::string placeName;
  std::string serviceId;
};

class SplitExitRowNotice final
    : public toolkit::ui::PropsWidget<SplitExitRowNotice, toolkit::ui::StatelessWidget, SplitExitRowNoticeProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
