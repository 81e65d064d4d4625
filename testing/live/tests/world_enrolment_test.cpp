// The world serves the test account's Draxo service for its node: a device that enrols with
// the backend from the client namespace gets a profile naming the node's address, port and
// host key, and the node's sshd then takes that device's key for the node user the profile
// names, while a key nobody enrolled is refused. A port plan that moves the service's Draxo
// onto an extra port makes the node listen there too, and a device that asks for that port
// gets a profile naming it and logs in through it; once the plan drops the port, the node
// stops listening and profiles name the node's own port again. A closed own port (a network
// that blocks it) leaves the moved port carrying the device.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/random_source.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/runtime/runtime.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/ssh/client.h"
#include "lib/ssh/signer.h"
#include "lib/time/system_clock.h"
#include "testing/live/live_support.h"
#include "testing/support/peer.h"
#include "testing/world/world.h"

namespace korvel::testing::live {
namespace {

using namespace std::chrono_literals;

const std::string kService = "1001";

asio::awaitable<ssh::DialResult> dialNode(runtime::Runtime* rt, std::string address, ssh::ClientSettings settings) {
  // Named locals only inside co_await expressions (g++ 12 may destroy temporaries twice).
  runtime::TcpDialer dialer(*rt);
  runtime::CancelToken token;
  auto conn = co_await dialer.dial(token, address);
  if (!conn) co_return ssh::DialResult{.error = conn.error()};
  std::shared_ptr<runtime::Conn> dialed = *conn;
  ssh::DialResult result = co_await ssh::Client::dial(*rt, dialed, std::move(settings));
  co_return result;
}

class WorldEnrolmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) KORVEL_PEER_UNAVAILABLE("the world's namespaces need root");
    settings = liveWorldSettings();
    auto made = world::World::create(settings);
    if (!made) KORVEL_PEER_UNAVAILABLE("the world cannot be made: " + made.error().message());
    w = std::move(*made);
  }

  // A request to the service's routes from the client namespace, signed in, with `header`
  // when given; the reply's "data".
  json::Json call(const std::string& method, const std::string& route, const json::Json& body,
                  const std::string& header = "") const {
    const std::string text = json::writeCompact(body, json::Utf8Policy::RefuseInvalid).value();
    std::vector<std::string> command{"curl", "--silent", "--show-error", "--max-time", "20", "--cacert", w->caFile(),
                                     "--request", method, "--header", "Authorization: Bearer t-1", "--header",
                                     "Content-Type: application/json", "--data", text};
    if (!header.empty()) command.insert(command.end(), {"--header", header});
    command.push_back("https://" + w->backendAddress() + "/api/services/" + kService + "/" + route);
    const auto reply = w->network().client().exec(command, 30s);
    EXPECT_TRUE(reply.ok()) << reply.output;
    auto parsed = json::parse(reply.output);
    EXPECT_TRUE(parsed) << reply.output;
    return parsed && parsed->contains("data") ? (*parsed)["data"] : json::Json();
  }
  json::Json post(const std::string& action, const json::Json& body, const std::string& header = "") const {
    return call("POST", "draxo/" + action, body, header);
  }

  // A device key, and its enrolment's profile endpoint; `header` goes with the enrol.
  struct Enrolled {
    std::shared_ptr<ssh::Signer> signer;
    json::Json endpoint;
  };
  Enrolled enrol(const std::string& header = "") const {
    crypto::SecretBytes seed = crypto::defaultRandomSource().secretBytes(32);
    const crypto::Ed25519KeyPair key = crypto::Ed25519KeyPair::fromSeed(seed.view());
    auto signer = ssh::makeEd25519UserSigner(std::move(seed));
    EXPECT_TRUE(signer) << signer.error().message();
    if (!signer) return {};
    const std::string publicKey = (*signer)->publicKey().authorizedKeyText();
    const std::string keyId = crypto::sha256Hex(crypto::asBytes(publicKey)).substr(0, 32);
    const json::Json challenge = post("challenge", {{"key_id", keyId}, {"public_key", publicKey}}, header);
    EXPECT_TRUE(challenge.contains("challenge")) << challenge.dump();
    if (!challenge.contains("challenge")) return {};
    const auto signature = key.sign(crypto::asBytes(challenge["challenge"].get<std::string>()));
    const json::Json envelope =
        post("enroll",
             {{"challenge_id", challenge["challenge_id"]},
              {"signature", crypto::base64Encode(crypto::ByteView(signature.data(), signature.size()))}},
             header);
    EXPECT_TRUE(envelope.contains("payload")) << envelope.dump();
    if (!envelope.contains("payload")) return {};
    const auto payloadBytes = crypto::base64Decode(envelope["payload"].get<std::string>());
    EXPECT_TRUE(payloadBytes);
    if (!payloadBytes) return {};
    return {*signer, json::parse(crypto::toString(*payloadBytes)).value()["endpoint"]};
  }

  // The device logs in to the node at the endpoint's address and port, from the client
  // namespace, as the tunnel core dials it; the reason when it cannot.
  std::string logIn(const Enrolled& device) const {
    auto hostKey = ssh::parseSingleKey(device.endpoint.value("host_key", ""));
    if (!hostKey) return "no host key in " + device.endpoint.dump();
    std::unique_ptr<runtime::Runtime> rt;
    if (runtime::Error entered = w->network().client().runInside([&] {
          rt = std::make_unique<runtime::Runtime>(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
        })) {
      return entered.message();
    }
    const std::string node =
        device.endpoint.value("host", "") + ":" + std::to_string(device.endpoint.value("port", 0));
    ssh::ClientSettings login{
        .user = device.endpoint.value("username", ""), .signer = device.signer, .pinnedHostKey = *hostKey};
    ssh::DialResult in = runtime::runBlocking(*rt, dialNode(rt.get(), node, login));
    const std::string failed = in.client ? "" : "refused at " + node + ": " + in.error.message();
    in.client.reset();
    rt.reset();
    return failed;
  }

  world::WorldSettings settings;
  std::unique_ptr<world::World> w;
};

TEST_F(WorldEnrolmentTest, AnEnrolledDeviceLogsInToTheNodeAndNoOtherDoes) {
  const Enrolled device = enrol();
  ASSERT_TRUE(device.signer);
  EXPECT_EQ(device.endpoint.value("host", ""), settings.nodeAddress);
  EXPECT_EQ(device.endpoint.value("port", 0), settings.nodePort);
  EXPECT_EQ(logIn(device), "") << "the enrolled device is refused";

  auto stranger = ssh::makeEd25519UserSigner(crypto::defaultRandomSource().secretBytes(32));
  ASSERT_TRUE(stranger);
  Enrolled other = device;
  other.signer = *stranger;
  EXPECT_NE(logIn(other), "") << "a key nobody enrolled logs in";
}

TEST_F(WorldEnrolmentTest, AMovedDraxoPortIsServedAndNamedInTheProfilesThatAskForIt) {
  const std::string asks = "X-Korvel-Draxo-Port: 2222";
  // Before any plan: the node listens on its own port only, whatever a device asks for.
  EXPECT_TRUE(w->nodeExtraPorts().empty());
  EXPECT_EQ(enrol(asks).endpoint.value("port", 0), settings.nodePort);

  // The plan adds Draxo's second port, as the ports page sends it.
  const json::Json saved = call("PUT", "protocol-ports", {{"ports", {{"draxo:1", 2222}}}});
  ASSERT_TRUE(saved.contains("protocols")) << saved.dump();
  EXPECT_EQ(w->nodeExtraPorts(), (std::vector<std::uint16_t>{2222}));

  const Enrolled moved = enrol(asks);
  EXPECT_EQ(moved.endpoint.value("host", ""), settings.nodeAddress);
  ASSERT_EQ(moved.endpoint.value("port", 0), 2222) << moved.endpoint.dump();
  EXPECT_EQ(logIn(moved), "");
  // A device that asks for no port, or for one the plan does not hold, keeps the node's own.
  EXPECT_EQ(enrol().endpoint.value("port", 0), settings.nodePort);
  EXPECT_EQ(enrol("X-Korvel-Draxo-Port: 2223").endpoint.value("port", 0), settings.nodePort);
  // "auto" lets the backend choose: the moved port.
  EXPECT_EQ(enrol("X-Korvel-Draxo-Port: auto").endpoint.value("port", 0), 2222);

  // The node's stop closes the extra port with its own; its start opens both again.
  w->stopNode();
  EXPECT_NE(logIn(moved), "");
  ASSERT_FALSE(w->startNode());
  EXPECT_EQ(w->nodeExtraPorts(), (std::vector<std::uint16_t>{2222}));
  EXPECT_EQ(logIn(moved), "");

  // With the node's own port closed, as a network that blocks it, the moved port still
  // carries the device, and the own port is back once opened.
  w->closeNodePort();
  const Enrolled own = enrol();
  EXPECT_NE(logIn(own), "") << "the closed port still takes a login";
  EXPECT_EQ(logIn(moved), "");
  ASSERT_FALSE(w->openNodePort());
  EXPECT_EQ(logIn(own), "");

  // The extra port removed, as the ports page sends it: the port closes and profiles name the
  // node's own port again.
  ASSERT_TRUE(call("PUT", "protocol-ports", {{"ports", {{"draxo:1", 0}}}}).contains("protocols"));
  EXPECT_TRUE(w->nodeExtraPorts().empty());
  EXPECT_NE(logIn(moved), "") << "the node still listens on the dropped port";
  const Enrolled back = enrol(asks);
  EXPECT_EQ(back.endpoint.value("port", 0), settings.nodePort);
  EXPECT_EQ(logIn(back), "");
}

}  // namespace
}  // namespace korvel::testing::live
