#pragma once

// The process's check of a signed profile for code below the Draxo driver (enrolment, the
// cache): the driver installs its own verification and saved-routing test when it is
// configured, so these answer exactly as DraxoVPNProtocol::verifyEnvelope and
// routingSatisfiesSave do. Before that, verify fails with DraxoEnvelopeException
// kEnvelopeInvalid and the routing test answers false: nothing unverified passes.
//
//   json::Json payload = co_await DraxoProfileVerifier::verify(envelope);
//   bool routed = co_await DraxoProfileVerifier::routingSatisfiesSave(serviceId, envelope, payload);

#include <functional>
#include <string>

#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class DraxoProfileVerifier {
 public:
  using Verify = std::function<toolkit::async::Future<json::Json>(std::string envelope)>;
  using RoutingTest =
      std::function<toolkit::async::Future<bool>(std::string serviceId, std::string envelope, json::Json payload)>;

  static void install(Verify verify, RoutingTest routing);
  static toolkit::async::Future<json::Json> verify(std::string envelope);
  static toolkit::async::Future<bool> routingSatisfiesSave(std::string serviceId, std::string envelope,
                                                           json::Json payload);
};

}  // namespace korvel::app
