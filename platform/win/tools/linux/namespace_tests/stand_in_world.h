#pragma once

// Two network namespaces of the test joined by a veth pair: the client, where the stand-ins
// run, and a peer behind it at 192.168.77.1 (the client's default gateway), with the tools'
// helpers the tests share.
//
//   auto world = StandInWorld::create();      // nullptr: see unavailable()
//   world->runStandIn(KORVEL_STANDIN_WIREGUARD, {"/installtunnelservice", conf});
//   world->clientRoutes();                      // `ip route` of the client, v4 and v6

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "testing/netns/network_namespace.h"

namespace korvel::platform::win::tools::testing {

inline constexpr const char* kPeerAddress = "192.168.77.1";
inline constexpr const char* kClientAddress = "192.168.77.2";
// The adapter tapctl.exe makes for openvpn.exe.
inline constexpr const char* kOpenVpnAdapter = "KorvelVPN-OVPN";

// A file the tools wrote (a log, a marker), whole; empty when there is none.
inline std::string readWholeFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class StandInWorld {
 public:
  // nullptr when namespaces cannot be made; `reason` says why.
  static std::unique_ptr<StandInWorld> create(std::string& reason);
  ~StandInWorld();

  korvel::testing::netns::NetworkNamespace& client() { return *_client; }
  korvel::testing::netns::NetworkNamespace& peer() { return *_peer; }

  // A stand-in run in the client namespace with KORVEL_LINUX_IP_HELPER=1 (or without, when
  // `ipHelper` is false).
  korvel::testing::netns::CommandResult runStandIn(const std::string& program, const std::vector<std::string>& args,
                                                   bool ipHelper = true) const;
  // `ip -4 route` and `ip -6 route` of the client, one text.
  std::string clientRoutes() const;
  bool clientHasLink(const std::string& name) const;

  // A folder of the test's own, removed with the world.
  const std::string& folder() const { return _folder; }

 private:
  StandInWorld() = default;

  std::unique_ptr<korvel::testing::netns::NetworkNamespace> _client;
  std::unique_ptr<korvel::testing::netns::NetworkNamespace> _peer;
  std::string _folder;
};

}  // namespace korvel::platform::win::tools::testing
