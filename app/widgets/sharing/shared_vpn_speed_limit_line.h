#pragma once

// SharedVpnSpeedLimitLine: the line under a service shared with the user that tells the speed
// limit its owner set ("speed_limit_owner_limited" with the limit in Mbit/s), keyed
// "shared-vpn-speed-limit-" and the service id. When it starts for a share it asks the
// incoming limits to refresh, and it follows them: nothing shows while the share has no
// limit for the service.
//
//   SharedVpnSpeedLimitLine::create({.shareId = service->shareId(), .serviceId = service->id()})

#include <cstdint>
#include <string>

#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct SharedVpnSpeedLimitLineProps {
  toolkit::ui::KeyRef key;
  std::int64_t shareId = 0;
  std::string serviceId;
};

class SharedVpnSpeedLimitLine final
    : public toolkit::ui::PropsWidget<SharedVpnSpeedLimitLine, toolkit::ui::StatefulWidget,
                                      SharedVpnSpeedLimitLineProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
