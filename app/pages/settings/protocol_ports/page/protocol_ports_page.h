#pragma once

// ProtocolPortsPage: the port plan of one service. It lists the offered protocols with their
// ports (recommended ones first), opens a protocol's detail page to move its ports, collects
// the edits in a working plan, sends them after a review, follows the backend while it
// applies the plan and finally has a live tunnel of the service brought onto the new ports.
//
//   MyNavigator::pushToRight(context, ProtocolPortsPage::kRouteName,
//                            ProtocolPortsPage::create({.serviceId = id, .locationLabel = "Oslo · 198.51.100.7"}));
//
// The collaborators default to the production ones: the backend's read and save of the
// ports, the connection controller's reconnect of a running tunnel, and the drop of the
// service's cached configuration (dropProtocolPortsServiceCache). An apply is followed by at
// most `maxPolls` reads `pollInterval` apart; the following goes on after the page is gone,
// and only one page per service (the first to follow it) drops the cache and reconnects.
//
// Keys: "ports-loading", "ports-retry", "ports-unavailable", "ports-load-error",
// "ports-check-again", "ports-reset-all", "ports-section-recommended", "ports-section-other",
// "proto-<kind key>", "pending-bar", "apply", the
// status banners' ("ports-status-applying", "-done", "-slow") and the intro card's
// ("ports-intro"); the review sheet's are in review_sheet.h.

#include <chrono>
#include <functional>
#include <string>

#include "app/pages/settings/korvel_awg_params/korvel_awg_params_section.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/port_plans/model/protocol_ports_body.h"
#include "app/services/port_plans/model/protocol_ports_state.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "app/widgets/protocol_ports/protocol_ports_route.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

using ProtocolPortsSave = std::function<toolkit::async::Task<DataOrFailure<ProtocolPortsState>>(
    std::string serviceId, ProtocolPortsMap ports)>;
using ServiceReconnect = std::function<toolkit::async::Future<bool>(std::string serviceId)>;
using ServiceCacheDrop = std::function<toolkit::async::Future<void>(std::string serviceId)>;

// Drops the service's cached configuration and asks for a fresh services list (the
// active-services cache); completes when that is done.
toolkit::async::Future<void> dropProtocolPortsServiceCache(std::string serviceId);
// The connection controller's reconnect of the service's running tunnel, with its defaults.
toolkit::async::Future<bool> reconnectProtocolPortsService(std::string serviceId);

struct ProtocolPortsPageProps {
  toolkit::ui::KeyRef key;
  std::string serviceId;
  // Shown under the title: the location, and " · " and the IPv4 address when there is one.
  std::string locationLabel;
  ProtocolPortsFetch fetchPorts = getProtocolPorts;
  ProtocolPortsSave savePorts = updateProtocolPorts;
  // Handed on to the detail page; unset: the backend's calls.
  KorvelAWGParamsLoad fetchAwg;
  KorvelAWGParamsSave saveAwg;
  ServiceReconnect reconnect = reconnectProtocolPortsService;
  ServiceCacheDrop dropServiceCache = dropProtocolPortsServiceCache;
  int maxPolls = 60;
  time::Duration pollInterval = std::chrono::seconds(3);
};

class ProtocolPortsPage final
    : public toolkit::ui::PropsWidget<ProtocolPortsPage, toolkit::ui::StatefulWidget, ProtocolPortsPageProps> {
 public:
  static constexpr const char* kRouteName = "Protocols and ports";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
