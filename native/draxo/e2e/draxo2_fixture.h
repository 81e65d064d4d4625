#pragma once

// The fixture of the end-to-end tests of protocol 2 through the whole core: the fixture of
// core_fixture.h with a node that serves both protocols (its broker joins the protocol 2
// carriers of a session), a second node address for a node with other settings, feature
// grants signed by the test trust root in the start options, and readers of what the core
// reports through its interface (the journal, the quality reply's connect stages and
// metrics).

#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/json/reader.h"
#include "native/draxo/e2e/core_fixture.h"
#include "testing/draxo_signing/feature_grant.h"

namespace korvel::core::e2e {

// The largest reply text the readers below parse.
inline constexpr std::size_t kMaxReplyBytes = 1 << 20;

// The number after `name` ("d1_opens=") in `line`, or none.
inline std::optional<std::uint64_t> counterIn(const std::string& line, const std::string& name) {
  const std::size_t at = line.find(name);
  if (at == std::string::npos) return std::nullopt;
  std::size_t end = at + name.size();
  std::uint64_t value = 0;
  bool any = false;
  while (end < line.size() && line[end] >= '0' && line[end] <= '9') {
    value = value * 10 + static_cast<std::uint64_t>(line[end] - '0');
    ++end;
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

class Draxo2ThroughTunTest : public CoreThroughTunTest {
 protected:
  static void SetUpTestSuite() {
    CoreThroughTunTest::SetUpTestSuite();
    if (!whyNot.empty() || secondReady) return;
    secondReady = true;
    if (runtime::Error err = run({"ip", "addr", "add", secondNodeAddress() + "/32", "dev", "lo"})) {
      secondWhyNot = err.message();
    }
  }

  // The checks of the plain fixture, without its node: every test starts its own.
  void SetUp() override {
    if (!whyNot.empty()) KORVEL_PEER_UNAVAILABLE(whyNot);
    if (!secondWhyNot.empty()) KORVEL_PEER_UNAVAILABLE(secondWhyNot);
    if (::access("/dev/net/tun", R_OK | W_OK) != 0) KORVEL_PEER_UNAVAILABLE("no /dev/net/tun");
    destination = std::make_unique<TcpServer>(addresses.destination, 0);
    website = std::make_unique<TcpServer>(addresses.destination, std::string(kWebPage));
    if (destination->port() == 0 || website->port() == 0) KORVEL_PEER_UNAVAILABLE("cannot listen beside the node");
    auto made = NetworkNamespace::create();
    if (!made) KORVEL_PEER_UNAVAILABLE(made.error().message());
    applications = std::move(*made);
  }

  // sshd with the test node and its broker as `settings` say, reached through a relay on
  // `nodeAddress`; false (the test skipped, or failed under CI) when it cannot start.
  bool startNode(const NodeSettings& settings, const std::string& nodeAddress) {
    std::string reason;
    peer = DraxoNodePeer::start(settings, reason, {}, true);
    if (!peer) {
      [&] { KORVEL_PEER_UNAVAILABLE("sshd with the test node: " + reason); }();
      return false;
    }
    host = nodeAddress;
    relay = std::make_unique<TcpServer>(host, peer->sshd().port());
    if (relay->port() == 0) {
      [&] { KORVEL_PEER_UNAVAILABLE("cannot listen on the node's address " + host); }();
      return false;
    }
    return true;
  }

  // The profile of the node started last.
  std::string nodeEnvelope() const {
    draxo::Profile profile =
        korvel::testing::draxo_signing::sampleProfile(time::SystemClock::instance().wallNow());
    profile.Endpoint.Host = host;
    profile.Endpoint.IPv6.clear();
    profile.Endpoint.Port = relay->port();
    profile.Endpoint.HostKey = peer->sshd().hostKey("ssh-ed25519").authorizedKeyText();
    profile.Credential.PublicKey = peer->sshd().clientSigner()->publicKey().authorizedKeyText();
    return korvel::testing::draxo_signing::signProfile(root, profile).marshalJSON();
  }

  // Start options with a grant of `features` for the sample device, beside `options`.
  std::string grantOptions(const std::vector<std::string>& features, json::Json options = json::Json::object()) const {
    const time::WallTime now = time::SystemClock::instance().wallNow();
    korvel::testing::draxo_signing::FeatureGrant grant;
    grant.ServiceID = 7;
    grant.DeviceID = korvel::testing::draxo_signing::sampleProfile(now).DeviceID;
    grant.Canary = true;
    grant.Features = features;
    grant.IssuedAt = now - std::chrono::minutes(1);
    grant.ExpiresAt = now + std::chrono::hours(1);
    return korvel::testing::draxo_signing::signedStartOptionsText(root, grant, std::move(options));
  }

  // An owned start of the node's profile with these start options; the start's reply.
  std::string startOwned(const std::string& options) {
    core.ClearDiagnostics();
    const std::string prepared = core.take(core.PrepareStart(id.c_str(), options.c_str(), 0));
    if (prepared != "OK") return "prepare: " + prepared;
    const std::string seed = readSeedBase64(peer->sshd().clientSeedFile());
    const std::string reply = core.take(core.StartPrepared(id.c_str(), nodeEnvelope().c_str(), seed.c_str(),
                                                           root.trustRootsText().c_str(),
                                                           addresses.adapterName.c_str()));
    started = reply.rfind("OK carriers=", 0) == 0;
    return reply;
  }

  // The latest journal line that holds `part`, or "".
  static std::string latestLine(const std::string& part) {
    const std::string journal = core.take(core.Diagnostics());
    std::string found;
    std::size_t begin = 0;
    while (begin <= journal.size()) {
      std::size_t end = journal.find('\n', begin);
      if (end == std::string::npos) end = journal.size();
      std::string line = journal.substr(begin, end - begin);
      if (line.find(part) != std::string::npos) found = std::move(line);
      begin = end + 1;
    }
    return found;
  }

  // The engine's pool line ("carriers N pool <status>, dropped D") that the supervision
  // writes when the tunnel is first seen up and then once a minute: waits up to `limit`
  // for one that `good` accepts; the latest line seen.
  static std::string poolLine(const std::function<bool(const std::string&)>& good, std::chrono::milliseconds limit) {
    std::string line;
    (void)waitFor(
        [&] {
          line = latestLine(" pool ");
          return !line.empty() && good(line);
        },
        limit);
    return line;
  }

  // A JSON text inside the quality reply ("stages", "metrics"), read; none when absent.
  static std::optional<json::Json> qualityPart(const std::string& name) {
    const std::string quality = core.take(core.QualityMetrics());
    auto reply = json::readBounded(quality, kMaxReplyBytes);
    if (!reply || !reply->is_object() || !reply->contains(name) || !(*reply)[name].is_string()) return std::nullopt;
    auto inner = json::readBounded((*reply)[name].get<std::string>(), kMaxReplyBytes);
    if (!inner || !inner->is_object()) return std::nullopt;
    return inner;
  }

  // The carriers the quality reply counts (-1 when it has none).
  static std::int64_t tunnelCarriers() {
    const std::string quality = core.take(core.QualityMetrics());
    auto reply = json::readBounded(quality, kMaxReplyBytes);
    if (!reply || !reply->is_object() || !reply->contains("carriers") || !(*reply)["carriers"].is_number_integer()) {
      return -1;
    }
    return (*reply)["carriers"].get<std::int64_t>();
  }

  // The connect stage `name` as text ("" when absent).
  static std::string stageText(const std::string& name) {
    auto stages = qualityPart("stages");
    if (!stages || !stages->contains(name)) return {};
    const json::Json& value = (*stages)[name];
    return value.is_string() ? value.get<std::string>() : value.dump();
  }

  // The bytes the protocol 1 sessions of the tunnel received, from the metrics' "sessions".
  static std::uint64_t draxo1ReceivedBytes() {
    auto metrics = qualityPart("metrics");
    if (!metrics || !metrics->contains("sessions") || !(*metrics)["sessions"].is_array()) return 0;
    std::uint64_t sum = 0;
    for (const json::Json& session : (*metrics)["sessions"]) {
      if (session.is_object() && session.contains("wire_received_bytes") &&
          session["wire_received_bytes"].is_number_unsigned()) {
        sum += session["wire_received_bytes"].get<std::uint64_t>();
      }
    }
    return sum;
  }

  // Connects from the applications' namespace to the destination, sends `bytes` of a test
  // pattern and reads its echo; true when all of it came back unchanged.
  bool echoFlow(std::size_t bytes, unsigned seed) const {
    const int fd = connectFromApplications(addresses.destination, destination->port());
    if (fd < 0) return false;
    std::string payload(bytes, '\0');
    std::mt19937 random(seed);
    for (char& c : payload) c = static_cast<char>(random());
    const std::string back = echoedThrough(fd, payload);
    ::close(fd);
    return back == payload;
  }

  // `count` flows opened at once, each echoing `bytes`; how many came back whole.
  int echoesAtOnce(int count, std::size_t bytes) const {
    std::vector<std::future<bool>> flows;
    for (int i = 0; i < count; ++i) {
      const unsigned seed = 100u + static_cast<unsigned>(i);
      flows.push_back(std::async(std::launch::async, [this, bytes, seed] { return echoFlow(bytes, seed); }));
    }
    int whole = 0;
    for (auto& flow : flows) whole += flow.get() ? 1 : 0;
    return whole;
  }

  // A real web client's fetch of the destination's page through the tunnel.
  bool fetchPage() const {
    const auto fetched = applications->exec(
        {"curl", "--silent", "--show-error", "--max-time", "15",
         "http://" + addresses.destination + ":" + std::to_string(website->port()) + "/"},
        std::chrono::seconds(20));
    return fetched.ok() && fetched.output == kWebPage;
  }

  // A second address of the node's network, for a node with other settings.
  static std::string secondNodeAddress() { return peerSetting("KORVEL_E2E_SECOND_NODE_ADDRESS", "10.201.0.2"); }

  static inline bool secondReady = false;
  static inline std::string secondWhyNot;

  // The address the node started last is reached on.
  std::string host;
};

}  // namespace korvel::core::e2e
