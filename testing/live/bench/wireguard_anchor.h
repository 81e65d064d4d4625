#pragma once

// A user-space VPN beside the tunnel, as an anchor for its figures: Debian's wireguard-go
// (the world's WireGuard links, testing/world/wireguard_link.h) at both ends of the client's
// link (one interface in the client namespace, one in the provider), the provider forwarding what comes out of it to the destination and back, and
// nothing else (forwarding is switched on for the WireGuard interface and the destination
// link alone, so the client's own link still reaches nothing beyond the provider). Only
// sockets bound to the client's interface take it (a rule for that interface picks a table
// of its own), so the tunnel's routes stay as they are.

#include <sys/types.h>

#include <memory>
#include <string>

#include "lib/runtime/result.h"
#include "testing/world/wireguard_link.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

class WireGuardAnchor {
 public:
  // Why the anchor cannot run on this machine (its programs missing), or empty.
  static std::string unavailable();
  static runtime::Result<std::unique_ptr<WireGuardAnchor>> start(const world::World& world);
  ~WireGuardAnchor();
  WireGuardAnchor(const WireGuardAnchor&) = delete;
  WireGuardAnchor& operator=(const WireGuardAnchor&) = delete;

  // The client's interface, for SO_BINDTODEVICE.
  const std::string& clientDevice() const { return _client->name(); }
  pid_t clientPid() const { return _client ? _client->daemonPid() : -1; }
  pid_t serverPid() const { return _server ? _server->daemonPid() : -1; }

 private:
  WireGuardAnchor() = default;
  runtime::Error build(const world::World& world);

  const world::World* _world = nullptr;
  std::unique_ptr<world::WireGuardLink> _client;
  std::unique_ptr<world::WireGuardLink> _server;
};

}  // namespace korvel::testing::live
