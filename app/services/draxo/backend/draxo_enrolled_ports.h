#pragma once

// DraxoEnrolledPorts: the endpoint port of the profile each service's last enrollment
// handed out, for the attempt facts of the next start. In memory only, on the current
// executor's clock: at most 32 services (the one remembered longest ago goes first), each
// port for 300 s.
//
//   DraxoEnrolledPorts::rememberEnrolled("svc-1", enrollData);   // never fails
//   std::optional<int> p = DraxoEnrolledPorts::port("svc-1");    // none once 300 s old

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

class DraxoEnrolledPorts {
 public:
  static constexpr std::size_t kMaxServices = 32;
  static constexpr std::chrono::seconds kRememberedFor{300};

  // Reads `data` as a signed envelope (draxoEnvelopePayloadOf) whose payload's "endpoint"
  // names a port (draxoEndpointPort); anything else is ignored.
  static void rememberEnrolled(const std::string& serviceId, const json::Json& data);
  // Notes `port` for the service now.
  static void remember(const std::string& serviceId, int port);
  // The service's port while it is under 300 s old.
  static std::optional<int> port(const std::string& serviceId);
  // Forgets every port (a new process's state).
  static void reset();
};

}  // namespace korvel::app
