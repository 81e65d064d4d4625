// The free tier in the world: an account that never set up the free tier saves its route
// and asks for a free session from the client namespace, as the app's free connect asks
// for one; the signed profile that comes back passes the tunnel core's own profile check
// and names the world's node, the node takes the device's key for the profile's node user,
// and a protocol 1 session made from that profile, the way the tunnel core makes it, then
// carries the client's requests to the destination, which only the node reaches. A refresh
// keeps the device on the node; a key the backend gave no session is refused there.
//
// The program itself starts a free connect only from its window (the free page's connect
// button, or the home screen's connect with the saved free entry chosen); its control
// channel has none. So the session here is made the way the tunnel core makes it, from the
// same profile, in the client namespace.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/runtime/runtime.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/ssh/signer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/profile/profile.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "testing/backend/backend_server.h"
#include "testing/live/live_support.h"
#include "testing/support/peer.h"
#include "testing/world/world.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;
namespace draxo = core::draxo;

// A device's own key, as the app's key store makes one.
struct Device {
  std::shared_ptr<ssh::Signer> signer;
  std::string keyId;
  std::string publicKey;
};

Device newDevice() {
  auto signer = ssh::makeEd25519UserSigner(crypto::defaultRandomSource().secretBytes(32));
  if (!signer) return {};
  const std::string publicKey = (*signer)->publicKey().authorizedKeyText();
  return {*signer, crypto::sha256Hex(crypto::asBytes(publicKey)).substr(0, 32), publicKey};
}

// One request over a TCP flow of the session, read to the destination's end of it.
asio::awaitable<std::string> exchange(draxo::SessionPtr session, std::string address, std::string request) {
  runtime::CancelToken token;
  auto dialing = session->DialContext(token, "tcp", address);
  auto flow = co_await std::move(dialing);
  if (!flow) co_return "no flow to " + address + ": " + flow.error().message();
  std::shared_ptr<draxo::Flow> open = *flow;
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(request.data()), request.size());
  auto writing = open->write(bytes);
  const runtime::IoResult written = co_await std::move(writing);
  if (!written.ok()) co_return "the request was not written: " + written.error.message();
  std::string reply;
  std::vector<std::byte> buffer(16384);
  for (;;) {
    auto reading = open->read(buffer);
    const runtime::IoResult read = co_await std::move(reading);
    reply.append(reinterpret_cast<const char*>(buffer.data()), read.bytes);
    if (!read.ok() || read.bytes == 0) break;
  }
  open->close();
  co_return reply;
}

// The body of an HTTP answer (after the blank line), or the whole text when it has none.
std::string bodyOf(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string::npos ? answer : answer.substr(end + 4);
}

class FreeConnectLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("the world's namespaces need root");
    settings = liveWorldSettings();
    // A fresh free connect: the account has set up nothing of the free tier yet.
    settings.freeSavedConfiguration = false;
    settings.outsideTunnels = false;
    auto made = world::World::create(settings);
    if (!made) KORVEL_PEER_UNAVAILABLE("the world cannot be made: " + made.error().message());
    w = std::move(*made);
  }

  // A call of the free tier's routes from the client namespace, signed in; the reply's
  // "data" (null when the reply is no success).
  json::Json call(const std::string& method, const std::string& action, const json::Json& body = nullptr) const {
    std::vector<std::string> command{"curl", "--silent", "--show-error", "--max-time", "20", "--cacert", w->caFile(),
                                     "--request", method, "--header", "Authorization: Bearer t-1"};
    if (!body.is_null()) {
      const std::string text = json::writeCompact(body, json::Utf8Policy::RefuseInvalid).value();
      command.insert(command.end(), {"--header", "Content-Type: application/json", "--data", text});
    }
    command.push_back("https://" + w->backendAddress() + "/api/free-vpn/" + action);
    const auto reply = w->network().client().exec(command, 30s);
    EXPECT_TRUE(reply.ok()) << reply.output;
    auto parsed = json::parse(reply.output);
    EXPECT_TRUE(parsed && parsed->is_object()) << reply.output;
    if (!parsed || !parsed->is_object() || parsed->value("status", "") != "success") return nullptr;
    return (*parsed)["data"];
  }

  json::Json askForSession(const Device& device, const json::Json& cityIds) const {
    return call("POST", "session",
                {{"city_ids", cityIds},
                 {"domestic_country_code", "DE"},
                 {"key_id", device.keyId},
                 {"public_key", device.publicKey},
                 {"split_rules", json::Json::array()}});
  }

  // The profile as the tunnel core verifies it before a start.
  runtime::Result<std::shared_ptr<const draxo::Profile>> verified(const json::Json& envelope) const {
    draxo::TrustRoots roots;
    const json::Json given = json::parse(w->backend().draxoTrustRoots()).value();
    for (auto it = given.begin(); it != given.end(); ++it) {
      roots.emplace(it.key(), crypto::base64Decode(it->get<std::string>()).value());
    }
    const std::string text = json::writeCompact(envelope, json::Utf8Policy::RefuseInvalid).value();
    return draxo::VerifyProfile(crypto::asBytes(text), roots, time::SystemClock::instance().wallNow());
  }

  // From the client namespace: a protocol 1 session to the profile's node with the
  // device's key, and one request to address through it; the answer, or why there is none.
  std::string throughTheNode(const std::shared_ptr<const draxo::Profile>& profile,
                             std::shared_ptr<ssh::Signer> signer, const std::string& address,
                             const std::string& request) const {
    auto cfg = draxo::SSHConfigOf(profile, std::move(signer), time::SystemClock::instance().wallNow());
    if (!cfg) return "the profile gives no node settings: " + cfg.error().message();
    return throughTheNode(*cfg, profile->Limits(), address, request);
  }
  std::string throughTheNode(const draxo::SSHConfig& cfg, const draxo::Limits& limits, const std::string& address,
                             const std::string& request) const {
    std::unique_ptr<runtime::Runtime> rt;
    if (runtime::Error entered = w->network().client().runInside([&] {
          rt = std::make_unique<runtime::Runtime>(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 2});
        })) {
      return "cannot enter the client namespace: " + entered.message();
    }
    draxo::Options options;
    options.Limits = limits;
    runtime::WithCancel lifetime = runtime::CancelToken::background().withCancel();
    auto sessions = runtime::runBlocking(*rt, draxo::DialSSHChannels(*rt, lifetime.token, cfg, options, 1));
    std::string answer;
    if (!sessions) {
      answer = "no session with the node: " + sessions.error().message();
    } else {
      answer = runtime::runBlocking(*rt, exchange(sessions->front(), address, request));
      for (const draxo::SessionPtr& session : *sessions) session->Close();
    }
    lifetime.cancel();
    rt.reset();
    return answer;
  }

  std::string request(const std::string& path) const {
    return "GET " + path + " HTTP/1.0\r\nHost: " + settings.destinationName + "\r\n\r\n";
  }
  std::string destination() const { return settings.destinationAddress + ":" + std::to_string(settings.httpPort); }

  world::WorldSettings settings;
  std::unique_ptr<world::World> w;
};

TEST_F(FreeConnectLiveTest, AFreshFreeSessionCarriesTheClientsTrafficThroughTheNode) {
  // Nothing of the free tier saved yet.
  const json::Json capabilities = call("GET", "capabilities");
  ASSERT_TRUE(capabilities.is_object());
  EXPECT_TRUE(capabilities.value("available", false));
  EXPECT_FALSE(capabilities.value("has_free_config", true));
  EXPECT_EQ(call("GET", "config"), json::Json::object());
  EXPECT_TRUE(call("GET", "status")["session"].is_null());

  // The connect's steps: save the route, then a new session for the device's key.
  const json::Json saved = call("PUT", "config",
                                {{"city_ids", {11, 21}}, {"domestic_country_code", "DE"}, {"split_rules", json::Json::array()}});
  ASSERT_TRUE(saved.is_object());
  EXPECT_FALSE(saved.value("config_revision", "").empty());
  const Device device = newDevice();
  ASSERT_TRUE(device.signer);
  const json::Json allocated = askForSession(device, {11, 21});
  ASSERT_TRUE(allocated.is_object());
  auto profile = verified(allocated["profile"]);
  ASSERT_TRUE(profile) << "the core refuses the free profile: " << profile.error().message();
  EXPECT_EQ((*profile)->FreeSessionID, allocated["session"].value("session_id", ""));
  EXPECT_EQ((*profile)->Endpoint.Host, settings.nodeAddress) << "every free city is the world's node";
  EXPECT_EQ((*profile)->Endpoint.Port, settings.nodePort);

  const std::string page = throughTheNode(*profile, device.signer, destination(), request("/"));
  EXPECT_EQ(bodyOf(page), "korvel destination\n") << page;
  const std::string seen = throughTheNode(*profile, device.signer, destination(), request("/whoami"));
  EXPECT_EQ(bodyOf(seen), settings.providerDestinationAddress + "\n") << "the destination sees the node's address";

  // A refreshed lease keeps the device on the node.
  const json::Json refreshed = call("POST", "refresh",
                                    {{"session_id", allocated["session"]["session_id"]},
                                     {"key_id", device.keyId},
                                     {"public_key", device.publicKey}});
  ASSERT_TRUE(refreshed.is_object());
  auto again = verified(refreshed["profile"]);
  ASSERT_TRUE(again) << again.error().message();
  EXPECT_EQ(bodyOf(throughTheNode(*again, device.signer, destination(), request("/"))), "korvel destination\n");
}

TEST_F(FreeConnectLiveTest, TheNodeRefusesAKeyTheBackendGaveNoSession) {
  const Device device = newDevice();
  ASSERT_TRUE(device.signer);
  const json::Json allocated = askForSession(device, {21});
  ASSERT_TRUE(allocated.is_object());
  auto profile = verified(allocated["profile"]);
  ASSERT_TRUE(profile) << profile.error().message();

  // A stranger that knows the profile's node and node user but holds another key: the node
  // takes only the key the backend authorised for that user.
  const Device stranger = newDevice();
  ASSERT_TRUE(stranger.signer);
  const draxo::ProfileEndpoint& node = (*profile)->Endpoint;
  auto host = ssh::parseSingleKey(node.HostKey);
  ASSERT_TRUE(host) << node.HostKey;
  auto strangers = draxo::endpointSSHConfig(node.Host, node.IPv6, node.Port, node.Username, *host, stranger.signer);
  ASSERT_TRUE(strangers) << strangers.error().message();
  const std::string refused = throughTheNode(*strangers, (*profile)->Limits(), destination(), request("/"));
  EXPECT_EQ(refused.rfind("no session with the node", 0), 0u) << refused;

  auto owners = draxo::endpointSSHConfig(node.Host, node.IPv6, node.Port, node.Username, *host, device.signer);
  ASSERT_TRUE(owners) << owners.error().message();
  EXPECT_EQ(bodyOf(throughTheNode(*owners, (*profile)->Limits(), destination(), request("/"))),
            "korvel destination\n");
}

}  // namespace
}  // namespace korvel::testing::live
