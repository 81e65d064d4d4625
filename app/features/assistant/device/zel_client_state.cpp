/*
 * Builds the JSON snapshot of the tunnel that goes with an assistant message. The status is read
 * first, and without it there is no snapshot at all. Each call of the provider makes its own
 * reader and starts a new read, so nothing is cached between messages.
 */
#include "app/features/assistant/device/zel_client_state.h"

#include <string>
#include <utility>

#include "app/services/connection/my_vpn.h"
#include "app/services/protocols/vpn_protocol_type.h"

namespace korvel::app {

namespace async = toolkit::async;

async::Task<std::optional<json::Json>> zelClientState(ZelStatusReader reader) {
  async::Task<std::optional<std::string>> reading = readZelVpnStatus(std::move(reader));
  const std::optional<std::string> vpn = co_await reading;
  if (!vpn) co_return std::nullopt;
  json::Json state = json::Json::object();
  state["vpn"] = *vpn;
  // Taken after the wait, so it is the protocol selected when the status arrived.
  state["protocol"] = std::string(backendName(MyVPN::state()._selectedProtocol));
  // An entry named like a key set above replaces it, so these writes must keep their order.
  for (const auto& [name, value] : MyVPN::zelLocalFailureContext(*vpn)) state[name] = value;
  // The service of a live tunnel replaces a failure's service.
  if (*vpn != "disconnected" && MyVPN::state().activeServiceId) state["service_id"] = *MyVPN::state().activeServiceId;
  co_return state;
}

ZelClientStateProvider zelClientStateProvider() {
  return [] {
    ZelStatusReader reader = [] {
      VpnStatusOptions options{.preserveUnknown = true};
      return MyVPN::status(std::move(options));
    };
    return zelClientState(std::move(reader)).future();
  };
}

}  // namespace korvel::app
