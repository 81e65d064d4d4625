/*
 * Builds the two-namespace network the tests run in and starts tools inside its client. create()
 * works in steps: namespaces, the veth pair, addresses and routes, then a temporary folder. A step
 * that fails fills the reason and returns null, and the half-built world is destroyed on the way
 * out. The other methods run their commands through the client namespace.
 */
#include "platform/win/tools/linux/namespace_tests/stand_in_world.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace korvel::platform::win::tools::testing {

namespace netns = korvel::testing::netns;

std::unique_ptr<StandInWorld> StandInWorld::create(std::string& reason) {
  // The constructor is private, which rules out std::make_unique.
  std::unique_ptr<StandInWorld> world(new StandInWorld());
  auto client = netns::NetworkNamespace::create();
  auto peer = netns::NetworkNamespace::create();
  if (!client || !peer) {
    // When both failed, the client's error is the one reported.
    reason = "cannot make network namespaces: " + (client ? peer.error() : client.error()).message();
    return nullptr;
  }
  world->_client = std::move(*client);
  world->_peer = std::move(*peer);
  // Linux allows 15 characters in a link name; the remainder keeps this to at most 9, so pid
  // 1234567 gives kvsa34567.
  const std::string a = "kvsa" + std::to_string(::getpid() % 100000);
  const std::string b = "kvsb" + std::to_string(::getpid() % 100000);
  // Both ends are created directly in their namespaces, so neither appears among the links of the
  // test's own.
  const auto made = netns::runCommand({"ip", "link", "add", a, "netns", world->_peer->name(), "type", "veth", "peer",
                                       "name", b, "netns", world->_client->name()});
  if (!made.ok()) {
    reason = "cannot make a veth pair: " + made.output;
    return nullptr;
  }
  if (auto e = world->_peer->ipBatch({"link set lo up", "addr add " + std::string(kPeerAddress) + "/24 dev " + a,
                                      "link set " + a + " up"})) {
    reason = e.message();
    return nullptr;
  }
  // The default route comes last, since its gateway is reachable only once the address is set and
  // the link is up.
  if (auto e = world->_client->ipBatch({"link set lo up", "addr add " + std::string(kClientAddress) + "/24 dev " + b,
                                        "link set " + b + " up",
                                        "route add default via " + std::string(kPeerAddress)})) {
    reason = e.message();
    return nullptr;
  }
  std::string folder = "/tmp/korvel-standin-XXXXXX";
  // mkdtemp writes the final name over the X characters in place. _folder is set only after it
  // succeeds, so the destructor has nothing to remove otherwise.
  if (::mkdtemp(folder.data()) == nullptr) {
    reason = "cannot make a folder";
    return nullptr;
  }
  world->_folder = folder;
  return world;
}

StandInWorld::~StandInWorld() {
  if (!_folder.empty()) {
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(_folder, ignored);
  }
}

netns::CommandResult StandInWorld::runStandIn(const std::string& program, const std::vector<std::string>& args,
                                              bool ipHelper) const {
  // An inherited variable is removed first, so a run with ipHelper false is really without it.
  std::vector<std::string> argv = {"env", "-u", "KORVEL_LINUX_IP_HELPER"};
  if (ipHelper) argv.push_back("KORVEL_LINUX_IP_HELPER=1");
  // The stand-ins' journals stay in the test's folder.
  argv.push_back("KORVEL_TOOL_STATE_FOLDER=" + _folder);
  argv.push_back(program);
  argv.insert(argv.end(), args.begin(), args.end());
  return _client->exec(argv, std::chrono::seconds(20));
}

std::string StandInWorld::clientRoutes() const {
  return _client->ip({"-4", "route"}).output + _client->ip({"-6", "route"}).output;
}

bool StandInWorld::clientHasLink(const std::string& name) const {
  // ip exits with an error when no link has the name.
  return _client->ip({"link", "show", "dev", name}).ok();
}

}  // namespace korvel::platform::win::tools::testing
