#pragma once

// SharedVpnSpeedLimitLine: the line under a service shared with the user that tells the speed
// limit its owner set ("speed_limit_owner_limited"), keyed "shared-vpn-speed-limit-" and the
// service id. The incoming share limits are not loaded by the app yet, so no share has a
// known limit and the line shows nothing.
//
//   SharedVpnSpeedLimitLine::create({.shareId = service->shareId(), .serviceId = service->id()})

#include <cstdint>
#include <optional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct SharedVpnSpeedLimitLineProps {
  toolkit::ui::KeyRef key;
  std::int64_t shareId = 0;
  std::string serviceId;
};

class SharedVpnSpeedLimitLine final
    : public toolkit::ui::PropsWidget<SharedVpnSpeedLimitLine, toolkit::ui::StatelessWidget,
                                      SharedVpnSpeedLimitLineProps> {
 public:
  using PropsWidget::PropsWidget;
  // The limit's text for the share and service; none while the incoming limits hold none.
  std::optional<std::string> limitText() const { return std::nullopt; }
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
