#pragma once

// ProtocolPortsEntryTile: the entry of a service's settings to the ports its server's
// protocols listen on (key "open-protocol-ports"). It reads the service's port plan when
// shown and sums it up in one line: the backend still applying a change, the number of
// protocols on custom ports, or all on their defaults. A tap opens the protocol ports page
// ("Protocols and ports"); when that page closes the tile reads the plan again. A failed read
// leaves the previous summary (none at first) without a message.
//
//   ProtocolPortsEntryTile::create({.service = service})
//
// The page's subtitle is the service's location, followed by " · " and its IPv4 address
// when it has one (ProtocolPortsEntryTile::locationLabel).

#include <functional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/port_plans/model/protocol_ports_state.h"
#include "app/services/server_settings/protocol_ports_calls.h"
#include "app/widgets/protocol_ports/protocol_ports_route.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ProtocolPortsEntryTileProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  // The backend's read of the ports, also handed to the page.
  ProtocolPortsFetch fetchPorts = getProtocolPorts;
};

class ProtocolPortsEntryTile final
    : public toolkit::ui::PropsWidget<ProtocolPortsEntryTile, toolkit::ui::StatefulWidget,
                                      ProtocolPortsEntryTileProps> {
 public:
  static constexpr const char* kKey = "open-protocol-ports";
  static constexpr const char* kSummaryKey = "protocol-ports-summary";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;

  static std::string locationLabel(const ActiveService& service);
};

}  // namespace korvel::app
