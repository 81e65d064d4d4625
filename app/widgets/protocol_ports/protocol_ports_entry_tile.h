#pragma once

// ProtocolPortsEntryTile: the entry of a service's settings to the ports its server's
// protocols listen on (key "protocol-ports-entry"). It reads the ports once when shown and
// lists the protocols the server reports; the port plan page that changes them comes with
// the protocol catalogue's pages. A failed read leaves the title alone.
//
//   ProtocolPortsEntryTile::create({.service = service, .read = getProtocolPorts})

#include <functional>
#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/data_or_failure.h"
#include "app/services/server_settings/protocol_ports_state.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

using ProtocolPortsRead = std::function<toolkit::async::Task<DataOrFailure<ProtocolPortsState>>(std::string serviceId)>;

struct ProtocolPortsEntryTileProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  ProtocolPortsRead read;
};

class ProtocolPortsEntryTile final
    : public toolkit::ui::PropsWidget<ProtocolPortsEntryTile, toolkit::ui::StatefulWidget, ProtocolPortsEntryTileProps> {
 public:
  static constexpr const char* kKey = "protocol-ports-entry";
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
