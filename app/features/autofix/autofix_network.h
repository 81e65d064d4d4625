#pragma once

// AutofixNetwork: the trouble-shooter's network measurements. What exists so far is the
// traffic probe: whether traffic flows now, judged by the health probe of the current API
// endpoint (ApiEndpoint::currentEndpointReachable).
//
//   bool flowing = co_await AutofixNetwork::trafficProbe();

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class AutofixNetwork {
 public:
  // True when the current API endpoint answers its health probe; never fails.
  static toolkit::async::Future<bool> trafficProbe();
};

}  // namespace korvel::app
