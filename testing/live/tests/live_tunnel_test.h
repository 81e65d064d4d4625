#pragma once

// What the live tests of the tunnel share: a world of the tests' own prefix with korvel_vpn
// started in it, signed in (skipped with the reason when either cannot start), the client
// namespace's network state before any connect, and the status events the program sends.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lib/json/reader.h"
#include "testing/control_client/control_client.h"
#include "testing/live/live_client.h"
#include "testing/live/live_support.h"
#include "testing/support/peer.h"
#include "testing/world/world.h"

namespace korvel::testing::live {

// The status events the program sends while a test runs, read on a thread of their own.
class EventFollower {
 public:
  explicit EventFollower(const std::filesystem::path& socket) {
    std::string failure;
    _client = ControlClient::connect(socket, failure);
    if (!_client || !_client->sendLine(R"({"id":"events","method":"events"})")) return;
    _reader = std::thread([this] {
      while (!_stopping.load()) {
        std::optional<std::string> line = _client->readLine(std::chrono::milliseconds(200));
        if (_client->ended()) return;
        if (!line) continue;
        auto parsed = json::parse(*line);
        if (!parsed || !parsed->is_object()) continue;
        std::lock_guard lock(_mutex);
        _events.push_back(*parsed);
      }
    });
  }
  ~EventFollower() {
    _stopping = true;
    if (_reader.joinable()) _reader.join();
  }
  std::vector<json::Json> events() const {
    std::lock_guard lock(_mutex);
    return _events;
  }

 private:
  std::optional<ControlClient> _client;
  std::atomic<bool> _stopping{false};
  std::thread _reader;
  mutable std::mutex _mutex;
  std::vector<json::Json> _events;
};

// The state an event or status reply carries ("data" or "event" objects alike), and why.
struct Reported {
  std::string state;
  std::string reason;
};
inline Reported reportedIn(const json::Json& message) {
  Reported out;
  for (const char* key : {"data", "event", "status"}) {
    const auto it = message.find(key);
    if (it == message.end() || !it->is_object()) continue;
    out.state = it->value("state", std::string());
    for (const char* why : {"last_error", "reason", "detail", "error"}) {
      const auto r = it->find(why);
      if (r != it->end() && r->is_string() && !r->get<std::string>().empty()) out.reason = r->get<std::string>();
    }
    if (!out.state.empty()) break;
  }
  return out;
}

// A text member of a reply's data, empty when there is none (a failure has no data).
inline std::string textMember(const json::Json& data, const char* key) {
  if (!data.is_object()) return {};
  const auto it = data.find(key);
  return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class LiveTunnelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("the world's namespaces need root");
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /dev/net/tun");
    settings = liveWorldSettings();
    adjustSettings(settings);
    auto made = world::World::create(settings);
    if (!made) KORVEL_PEER_UNAVAILABLE("the world cannot be made: " + made.error().message());
    w = std::move(*made);
    client = std::make_unique<LiveClient>(*w);
    beforeStart();
    if (HasFatalFailure() || IsSkipped()) return;
    std::string failure;
    // The program is what these tests try, not a peer: one that does not come up fails.
    ASSERT_TRUE(client->start(failure)) << "korvel_vpn does not come up in the world: " << failure;
    baseline = networkStateOf(w->network().client());
  }

  // A test's own world settings, before the world is made.
  virtual void adjustSettings(world::WorldSettings& worldSettings) { (void)worldSettings; }
  // What a test stores in the client's folders before the program first starts.
  virtual void beforeStart() {}

  void TearDown() override {
    if (HasFailure() && client) std::cerr << "korvel_vpn's log:\n" << client->output() << "\n";
    client.reset();
    w.reset();
  }

  void connect() {
    const ControlAnswer answer = client->connect();
    ASSERT_TRUE(answer.ok()) << answer.output;
    ASSERT_EQ(client->state(), "connected");
  }

  std::string url(bool https, const std::string& path) const {
    return std::string(https ? "https://" : "http://") + settings.destinationName + ":" +
           std::to_string(https ? settings.httpsPort : settings.httpPort) + path;
  }

  // A fetch of the destination's front page by name from the client, within `limit`.
  bool destinationAnswers(std::chrono::seconds limit) const {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      const auto page = client->curl({"--max-time", "5", url(false, "/")}, std::chrono::seconds(15));
      if (page.ok() && page.output == "korvel destination\n") return true;
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return false;
  }

  // What a tunnel leaves in the client namespace once it is gone: the state before it.
  void expectNothingOfTheTunnel(const std::string& when) {
    const NetworkState now = networkStateOf(w->network().client());
    EXPECT_EQ(now, baseline) << when << " (baseline: before the connect)";
  }

  // One fetch of the destination's front page by address (no name to resolve), within
  // `limit`: whether the tunnel carries a new TCP connection now.
  bool destinationFetched(std::chrono::seconds limit = std::chrono::seconds(10)) const {
    const auto page = client->curl({"--max-time", std::to_string(limit.count()),
                                    "http://" + settings.destinationAddress + ":" + std::to_string(settings.httpPort) + "/"},
                                   limit + std::chrono::seconds(5));
    return page.ok() && page.output == "korvel destination\n";
  }

  // Nothing the client sends reaches the destination: a fetch and a datagram that the
  // destination never sees.
  void expectTheDestinationOutOfReach(const std::string& when) {
    const std::size_t peersBefore = w->webPeers().size();
    const std::size_t sendersBefore = w->udpSenders();
    EXPECT_FALSE(destinationFetched(std::chrono::seconds(3))) << when << ": a fetch reached the destination";
    EXPECT_EQ(udpRoundTrip(w->network().client(), settings.destinationAddress, w->udpEchoPort(), "gone", 500), "")
        << when;
    EXPECT_EQ(w->webPeers().size(), peersBefore) << when << ": the destination saw a request";
    EXPECT_EQ(w->udpSenders(), sendersBefore) << when << ": the destination saw a datagram";
  }

  world::WorldSettings settings;
  std::unique_ptr<world::World> w;
  std::unique_ptr<LiveClient> client;
  NetworkState baseline;
};

}  // namespace korvel::testing::live
