#pragma once

// The world of the app's end-to-end Draxo tests, in one process with one event loop: the
// app's Draxo client wired as the app's entry wires it, the runner's bridge with the real
// tunnel core answering the app's channels on that loop, the test backend over TLS, and
// sshd with the test node in a network namespace, beyond which lies a destination only the
// node reaches.
//
// The world: the process enters network and mount namespaces of its own (the machine, with
// its physical veth end and the IPv4 default route); the veth's other end is the network,
// where sshd with the test node listens behind a relay on the node's address. A second veth
// joins the network to the destination's namespace, whose web server (testing/world's
// destination_web.h) knows a way back to the network alone, and the network forwards
// nothing: the machine reaches the destination only through the tunnel, and the destination
// sees the network's address for every request the node made for it. The backend
// listens on the machine's loopback. The device key is made in the identity store before a
// test enrols it, and the node is told about it as an operator's enrolment would: sshd
// authorises its public key and the node user the backend names for it is another name of
// the current account (in this process's mount namespace only). Every address is a setting
// (KORVEL_E2E_*, KORVEL_TEST_BACKEND_*).
//
//   class MyTest : public DraxoWorldTest {
//     static void SetUpTestSuite() { enterWorld("my-test"); }
//     static void TearDownTestSuite() { leaveWorld(); }
//     void SetUp() override { startWorld(loop); }      // skips with its reason when a peer fails
//     void TearDown() override { stopWorld(); }
//     bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) override;
//   };

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/utils/file_system.h"
#include "native/draxo/e2e/relay_servers.h"
#include "platform/plugins/secure_storage/fake_secure_storage.h"
#include "platform/toolkit/async/executor.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/channels/binary_messenger.h"
#include "platform/win/iphelper/iphelper_port.h"
#include "platform/win/modules/module_port.h"
#include "platform/win/wfp/wfp_filter.h"
#include "testing/backend/backend_server.h"
#include "testing/draxo_node/draxo_node_peer.h"
#include "testing/netns/command.h"
#include "testing/netns/network_namespace.h"
#include "testing/support/peer.h"
#include "testing/world/destination_web.h"
#include "windows/vpn_bridge/draxo/tests/program_at.h"
#include "windows/vpn_bridge/tests/bridge_fixture.h"

namespace korvel::testing::e2e {

struct WorldAddresses {
  std::string physical = peerSetting("KORVEL_E2E_PHYSICAL_ADDRESS", "10.210.0.2");
  std::string router = peerSetting("KORVEL_E2E_ROUTER_ADDRESS", "10.210.0.1");
  std::string node = peerSetting("KORVEL_E2E_NODE_ADDRESS", "10.201.0.1");
  std::string physicalLink = peerSetting("KORVEL_E2E_PHYSICAL_LINK", "kvphys0");
  std::string backend = peerSetting("KORVEL_TEST_BACKEND_HOST", "127.0.0.1");
  // The destination, and the network's address on the link to it (the address the
  // destination sees for what the node sends). Neither is private, so only the tunnel's
  // routes decide how the machine reaches them.
  std::string destination = peerSetting("KORVEL_E2E_DESTINATION_ADDRESS", "203.0.113.80");
  std::string destinationGateway = peerSetting("KORVEL_E2E_DESTINATION_GATEWAY", "203.0.113.1");
};

// The account the backend's fixtures sign in, and its Draxo service.
inline const std::string kWorldOwner = "1001";
inline const std::string kWorldDraxoService = "1001";

// What a failed future of the world failed with.
std::string describeFailure(const std::exception_ptr& error);

// `ip` of the machine's namespace; its output, empty when it failed.
std::string ipShow(const std::vector<std::string>& args);

class DraxoWorldTest : public runner::bridge_testing::BridgeFixture {
 protected:
  // Enters the world's namespaces and makes its network, once per process; `name` names
  // the process's files. Before the core, the backend or any peer makes a thread.
  static void enterWorld(const std::string& name);
  static void leaveWorld();

  // Starts the node, the destination, the backend, the runner's bridge with the real core
  // and the app's Draxo client, all answering on `loop`, and tells the node about the
  // device's key. Skips (or fails under CI) with the reason when a peer cannot start.
  void startWorld(toolkit::async::Executor& loop);
  // Takes the runner and the app's wiring away and removes the test's folders.
  void stopWorld();

  // Runs the one event loop until done() holds or `limit` of real time passed; answers done().
  virtual bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) = 0;
  template <class T>
  bool pump(const toolkit::async::Future<T>& f, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    return pumpUntil([&f] { return f.isReady(); }, limit);
  }

  // The destination's URL for `path` ("/whoami") over plain HTTP.
  std::string destinationUrl(const std::string& path) const;
  // The addresses the destination's requests came from, in order.
  std::vector<std::string> destinationPeers() const;
  // A fetch from the machine with curl (its output, at most a few KiB), run beside the loop,
  // which keeps running meanwhile.
  netns::CommandResult fetch(const std::string& url, std::chrono::seconds limit = std::chrono::seconds(20));

  std::string bridgeLog() const;
  platform::win::InterfaceLuid luidOf(const std::string& alias) const;
  // What the filter engine decides for a DNS query to 8.8.8.8 through `through`.
  platform::win::WfpAction dnsVerdict(platform::win::InterfaceLuid through);

  WorldAddresses addresses;
  // The runner's end and the app's end of the one messenger between them, on the one loop.
  std::unique_ptr<toolkit::channels::BinaryMessenger> runnerEnd;
  std::unique_ptr<toolkit::channels::BinaryMessenger> appEnd;
  std::shared_ptr<toolkit::async::WorkerPool> workers = std::make_shared<toolkit::async::WorkerPool>(2);
  std::shared_ptr<plugins::FakeSecureStorage> secureStorage;
  std::shared_ptr<app::FileSystem> appFiles;

  std::unique_ptr<draxo_node::DraxoNodePeer> peer;
  std::unique_ptr<core::e2e::TcpServer> relay;
  std::unique_ptr<world::DestinationWeb> destinationWeb;
  std::unique_ptr<backend::BackendServer> server;
  std::unique_ptr<platform::win::IpHelperPort> linuxIp;
  std::unique_ptr<platform::win::ModulePort> modules = platform::win::makeLinuxModulePort();
  std::unique_ptr<runner::draxo_testing::ProgramAt> program;
  std::filesystem::path root;
  bool appConfigured = false;
  std::string deviceKeyId;

  ~DraxoWorldTest() override;

 private:
  static std::string privatePasswd(const std::string& name);
  static std::string makeNetwork();
  void startPeers();
  void startBackend();
  void startRunner();
  void configureApp(toolkit::async::Executor& loop);
  void tellTheNodeAboutTheDevice();

  static inline std::string whyNot;
  static inline bool prepared = false;
  static inline std::string passwdCopy;
  static inline std::string processName;
  static inline std::unique_ptr<netns::NetworkNamespace> network;
  static inline std::unique_ptr<netns::NetworkNamespace> destinationSide;
  std::uint16_t _destinationPort = 0;
};

}  // namespace korvel::testing::e2e
