#pragma once

// Debian's own tools run by hand in the world's client namespace with the configurations
// the backend serves to the test account: the check that the world's WireGuard peer and
// OpenVPN server carry traffic without the client, and the other side of the client's
// figures in the benchmark.
//
//   auto conf = servedArtefact(world, "1001", "wireguard", "peer1_conf");
//   auto wg = HandWireGuard::start(world, *conf);      // wg-quick's steps, by hand
//   auto ovpn = HandOpenVpn::start(world, *profile);   // openvpn --config <profile>
//
// Each takes down what it set up when it goes; the client namespace is as before.

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/runtime/result.h"
#include "testing/world/namespace_daemon.h"
#include "testing/world/wireguard_link.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

// The decoded artefact `kind` of service `service`'s protocol entry `protocol`, as the
// backend serves it (GET /services/{id}/configuration?protocol=, fetched from the client
// namespace over HTTPS with the test authority trusted).
runtime::Result<std::string> servedArtefact(const world::World& world, const std::string& service,
                                            const std::string& protocol, const std::string& kind);

// A WireGuard configuration set up as wg-quick sets one up: an interface of the world's
// own name (kernel WireGuard, else wireguard-go), the keys and peers with `wg setconf` (the
// text without Address, DNS and MTU), the addresses, the MTU (1420 unless the text names
// one), the link up, and routes for the peers' allowed addresses on the interface; a full
// route as its two halves (0.0.0.0/1 and 128.0.0.0/1) with a host route for each endpoint
// through the route it had before, as the client's WireGuard tool does. DNS is left alone.
class HandWireGuard {
 public:
  static runtime::Result<std::unique_ptr<HandWireGuard>> start(const world::World& world, const std::string& config);
  ~HandWireGuard();
  HandWireGuard(const HandWireGuard&) = delete;
  HandWireGuard& operator=(const HandWireGuard&) = delete;

  const std::string& device() const { return _link->name(); }
  // wireguard-go's process; -1 on the kernel's WireGuard.
  pid_t pid() const { return _link->daemonPid(); }

 private:
  explicit HandWireGuard(const world::World& world) : _world(world) {}
  runtime::Error build(const std::string& config);

  const world::World& _world;
  std::unique_ptr<world::WireGuardLink> _link;
  std::vector<std::string> _hostRoutes;  // the endpoints' routes added, as `ip route` lines
};

// openvpn with the profile on its command line, as a user runs it: `openvpn --config
// <profile> --dev <name> --dev-type tun --log <file> --verb 3` in the client namespace,
// ready once it says "Initialization Sequence Completed". openvpn adds the routes the
// server pushes and removes them when it ends (SIGTERM, when the object goes).
class HandOpenVpn {
 public:
  static runtime::Result<std::unique_ptr<HandOpenVpn>> start(const world::World& world, const std::string& profile);
  ~HandOpenVpn();
  HandOpenVpn(const HandOpenVpn&) = delete;
  HandOpenVpn& operator=(const HandOpenVpn&) = delete;

  static constexpr const char* kDevice = "kvhovpn0";
  pid_t pid() const { return _program ? _program->pid() : -1; }
  // What openvpn logged so far (bounded).
  std::string log() const;

 private:
  HandOpenVpn() = default;
  runtime::Error build(const world::World& world, const std::string& profile);

  std::string _folder;
  std::unique_ptr<world::NamespaceDaemon> _program;
};

}  // namespace korvel::testing::live
