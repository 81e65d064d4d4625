#include "app/features/autofix/autofix_network.h"

#include "app/services/api_base/api_endpoint.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

toolkit::async::Task<bool> probeTask() {
  try {
    const toolkit::async::Future<bool> reachable = ApiEndpoint::currentEndpointReachable();
    co_return co_await reachable;
  } catch (...) {
    co_return false;
  }
}

}  // namespace

toolkit::async::Future<bool> AutofixNetwork::trafficProbe() { return probeTask().future(); }

}  // namespace korvel::app
