#pragma once

// ServerFamilyWatch: notices when the server of the connected service changes between
// IPv6-capable and IPv4-only in fresh services lists, and asks for a reconnect of that
// service once the change is confirmed by a second usable list in a row. One reconnect runs
// at a time; lists that arrive meanwhile are ignored.
//
//   auto watch = std::make_shared<ServerFamilyWatch>([](std::string id) { return reconnect(id); });
//   watch->noteConnected(*service);                        // after a connect
//   co_await watch->observe(connectedId, freshList);       // for every services list
//
// A list is usable when it holds the connected service, without a long operation or a
// provisioning in progress, and with some configuration (an artefact of a protocol entry or
// a legacy configuration). Anything else forgets a first sighting of a new family.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class ServerFamilyWatch {
 public:
  static constexpr const char* kIpv6 = "ipv6";
  static constexpr const char* kIpv4Only = "ipv4-only";

  // Reconnects the service; true when it did. A failure counts as false.
  using Reconnect = std::function<toolkit::async::Future<bool>(std::string serviceId)>;

  explicit ServerFamilyWatch(Reconnect reconnect);

  // Looks at one fresh list with the id of the connected service (none: nothing connected).
  // Completes when done, after the reconnect it asked for; never fails.
  toolkit::async::Future<void> observe(std::optional<std::string> connectedServiceId, ActiveServiceList services);
  // The service was just connected: its family is the known one.
  void noteConnected(const ActiveService& service);

  // "ipv6" when the service's IPv6 address is not blank, else "ipv4-only".
  static std::string _state(const ActiveService& service);

  const std::optional<std::string>& watchedServiceId() const { return _state_->watched; }
  const std::optional<std::string>& knownFamily() const { return _state_->known; }
  const std::optional<std::string>& pendingFamily() const { return _state_->pending; }
  bool busy() const { return _state_->busy; }

  struct State {
    Reconnect reconnect;
    std::optional<std::string> watched;
    std::optional<std::string> known;
    std::optional<std::string> pending;
    bool busy = false;
  };

 private:
  std::shared_ptr<State> _state_;
};

}  // namespace korvel::app
