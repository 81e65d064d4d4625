#pragma once

// VpnProvisioningNotice: the notice under a service that is still being set up: its title,
// the estimate ("ready in about 15 min") or, once overdue, the wait in red, and while not
// overdue a progress bar over the estimate with the time elapsed as "mm:ss". The elapsed
// time comes from the provisioning record, else from the time the service's configuration
// was issued on this device. A ticker redraws it every second until the overdue time plus a
// minute; the first time the estimate is reached while shown, onLate runs (once per service
// and notice; a notice first shown past its estimate does not run it).
//
//   VpnProvisioningNotice::create({.serviceId = id, .title = tr("server_is_being_configured_please_wait"),
//                                  .provisioning = service->provisioning(), .onLate = revalidate})

#include <functional>
#include <optional>
#include <string>

#include "app/models/service_operation.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct VpnProvisioningNoticeProps {
  toolkit::ui::KeyRef key;
  std::string serviceId;
  std::string title;
  std::optional<ServiceProvisioning> provisioning;
  std::function<void()> onLate;
};

class VpnProvisioningNotice final
    : public toolkit::ui::PropsWidget<VpnProvisioningNotice, toolkit::ui::StatefulWidget, VpnProvisioningNoticeProps> {
 public:
  static constexpr std::chrono::seconds kDefaultEta{900};
  static constexpr std::chrono::seconds kDefaultOverdueAfter{1800};
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
