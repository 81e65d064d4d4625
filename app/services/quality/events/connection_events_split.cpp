// The failure event of the split-tunnel connect, and the tunnel network check's event.

#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/events/connection_events_send.h"

namespace korvel::app {

namespace async = toolkit::async;
using namespace connection_events_detail;

namespace {
constexpr std::size_t kDetailCharacters = 160;
}  // namespace

async::Future<void> ConnectionEvents::splitConnectFailed(const std::optional<std::string>& detail,
                                                         const std::string& reason, std::size_t rules) {
  try {
    json::Json props = json::Json::object();
    props["reason"] = reason;
    props["rules"] = rules;
    props["protocol"] = "xray";
    // An absent detail leaves the property out, while the other three are set in each case.
    if (const std::optional<std::string> cut = cap(detail, kDetailCharacters)) props["detail"] = *cut;
    return sendWithNetwork("split_connect_failed", std::move(props));
  } catch (...) {
    // The caller gets a finished future instead of an exception, so waiting for the event can't
    // break the connect's own error handling.
    return async::makeReadyFuture();
  }
}

async::Future<void> ConnectionEvents::tunnelNetworkCheck(json::Json properties) {
  try {
    // Anything but an object is replaced first, so that the removal by name below has an object to
    // work on.
    if (!properties.is_object()) properties = json::Json::object();
    // A "network" from the caller is removed: the label is added by sendWithNetwork, and when that
    // one is unknown a stale value must not take its place.
    properties.erase("network");
    return sendWithNetwork("tunnel_network_check", std::move(properties));
  } catch (...) {
    return async::makeReadyFuture();
  }
}

}  // namespace korvel::app
