#pragma once

// ConnectFailureText: what the customer is told about a connect that failed, as a
// translation key. This is the one place where the failure texts that reach a connect's
// result (the runner's and the tunnel core's errors, the backend's refusals, the free tier's
// reasons and the controller's own details) turn into the customer's terms; the result's
// detail itself, with its codes, stays for the log and the telemetry.
//
//   const std::string key = ConnectFailureText::keyFor(*MyVPN::state().lastConnectResult, service.get());
//   show(MyAPI::tr(key));
//
// The first rule that applies gives the key: a free-tier refusal ("free_error:" and its
// reason) its reason's own text; routes that were not put in place; the Draxo customer
// messages (DraxoCustomerMessage, adapted to the service); an earlier stop that has not
// finished or another operation still holding the adapter; another engine's tunnel still
// running; a server configuration the engine's version does not support; an engine this system
// does not have; an engine this build does not carry; the protocol's program that ended without a
// tunnel; no configuration for the kind; and
// otherwise a text by the result's reason. Never empty; pure.

#include <string>

#include "app/models/active_service.h"
#include "app/services/call_results/connect_result.h"

namespace korvel::app {

class ConnectFailureText {
 public:
  static constexpr const char* kOtherTunnelRunningKey = "connect_other_tunnel_running";
  static constexpr const char* kEngineUnavailableKey = "connect_engine_unavailable";
  static constexpr const char* kConfigurationNotSupportedKey = "connect_configuration_not_supported";
  static constexpr const char* kNotOnThisSystemKey = "connect_protocol_not_on_this_system";
  static constexpr const char* kProgramFailedKey = "connect_protocol_program_failed";

  // `service` is the service of the connect, when known (its tier adapts Draxo texts).
  static std::string keyFor(const ConnectResult& result, const ActiveService* service);
};

}  // namespace korvel::app
