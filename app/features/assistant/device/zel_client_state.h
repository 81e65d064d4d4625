#pragma once

// The client state a message carries: how the tunnel stands, the protocol selected in the
// app, the last local connect failure while it still applies, and the service the tunnel
// was connected for. None when the tunnel's status could not be read.
//
//   bool sent = co_await zel.send(text, locale, screen, zelClientStateProvider());
//   // {"vpn": "connected", "protocol": "wireguard", "service_id": "svc-1"}

#include <optional>

#include "app/features/assistant/device/zel_device_actions.h"
#include "app/features/assistant/zel_controller.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<std::optional<json::Json>> zelClientState(ZelStatusReader reader);

// The provider ZelController::send takes, reading the tunnel through the connection
// controller (an unknown status stays unknown).
ZelClientStateProvider zelClientStateProvider();

}  // namespace korvel::app
