// The world serves the test account's Draxo service for its node: a device that enrols with
// the backend from the client namespace gets a profile naming the node's address, port and
// host key, and the node's sshd then takes that device's key for the node user the profile
// names, while a key nobody enrolled is refused.

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/random_source.h"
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

const std::string kService = "svc-1001";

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

  // A POST to the backend from the client namespace, signed in; the reply's "data".
  json::Json post(const std::string& action, const json::Json& body) const {
    const std::string text = json::writeCompact(body, json::Utf8Policy::RefuseInvalid).value();
    const auto reply = w->network().client().exec(
        {"curl", "--silent", "--show-error", "--max-time", "20", "--cacert", w->caFile(), "--header",
         "Authorization: Bearer t-1", "--header", "Content-Type: application/json", "--data", text,
         "https://" + w->backendAddress() + "/api/services/" + kService + "/draxo/" + action},
        30s);
    EXPECT_TRUE(reply.ok()) << reply.output;
    auto parsed = json::parse(reply.output);
    EXPECT_TRUE(parsed) << reply.output;
    return parsed && parsed->contains("data") ? (*parsed)["data"] : json::Json();
  }

  world::WorldSettings settings;
  std::unique_ptr<world::World> w;
};

TEST_F(WorldEnrolmentTest, AnEnrolledDeviceLogsInToTheNodeAndNoOtherDoes) {
  crypto::SecretBytes seed = crypto::defaultRandomSource().secretBytes(32);
  const crypto::Ed25519KeyPair key = crypto::Ed25519KeyPair::fromSeed(seed.view());
  auto signer = ssh::makeEd25519UserSigner(std::move(seed));
  ASSERT_TRUE(signer) << signer.error().message();
  const std::string publicKey = (*signer)->publicKey().authorizedKeyText();

  const json::Json challenge =
      post("challenge", {{"key_id", "0123456789abcdef0123456789abcdef"}, {"public_key", publicKey}});
  ASSERT_TRUE(challenge.contains("challenge")) << challenge.dump();
  const auto signature = key.sign(crypto::asBytes(challenge["challenge"].get<std::string>()));
  const json::Json envelope =
      post("enroll", {{"challenge_id", challenge["challenge_id"]},
                      {"signature", crypto::base64Encode(crypto::ByteView(signature.data(), signature.size()))}});
  ASSERT_TRUE(envelope.contains("payload")) << envelope.dump();
  const auto payloadBytes = crypto::base64Decode(envelope["payload"].get<std::string>());
  ASSERT_TRUE(payloadBytes);
  const json::Json endpoint = json::parse(crypto::toString(*payloadBytes)).value()["endpoint"];
  EXPECT_EQ(endpoint.value("host", ""), settings.nodeAddress);
  EXPECT_EQ(endpoint.value("port", 0), settings.nodePort);
  auto hostKey = ssh::parseSingleKey(endpoint.value("host_key", ""));
  ASSERT_TRUE(hostKey) << endpoint.dump();

  // The node's sshd, from the client namespace, as the tunnel core dials it.
  std::unique_ptr<runtime::Runtime> rt;
  ASSERT_FALSE(w->network().client().runInside([&] {
    rt = std::make_unique<runtime::Runtime>(time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1});
  }));
  const std::string node = settings.nodeAddress + ":" + std::to_string(settings.nodePort);
  ssh::ClientSettings enrolled{.user = endpoint.value("username", ""), .signer = *signer, .pinnedHostKey = *hostKey};
  ssh::DialResult in = runtime::runBlocking(*rt, dialNode(rt.get(), node, enrolled));
  ASSERT_TRUE(in.client) << "the enrolled device is refused: " << in.error.message();
  in.client.reset();

  auto stranger = ssh::makeEd25519UserSigner(crypto::defaultRandomSource().secretBytes(32));
  ASSERT_TRUE(stranger);
  ssh::ClientSettings other = enrolled;
  other.signer = *stranger;
  ssh::DialResult out = runtime::runBlocking(*rt, dialNode(rt.get(), node, other));
  EXPECT_FALSE(out.client) << "a key nobody enrolled logs in";
  out.client.reset();
  rt.reset();
}

}  // namespace
}  // namespace korvel::testing::live
