#include "native/draxo/sshcarrier/ssh_sessions.h"

#include "lib/crypto/random_source.h"
#include "lib/runtime/tcp_dialer.h"
#include "lib/ssh/signer.h"
#include "lib/time/system_clock.h"
#include "native/draxo/core/session/flow.h"
#include "native/draxo/sshcarrier/conn/ssh_subsystem.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/sshcarrier/tests/ssh_test_support.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/strict_json.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <set>
#include <thread>

// From a signed profile to protocol 1 sessions over SSH, against lib/ssh's server role
// running a small scripted node on the "korvel-draxo" subsystem: the limits exchange, then
// every TCP flow opened is accepted and its bytes echoed, its FIN answered with one.
namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;
using runtime::CancelToken;
using runtime::Result;
using sshtest::NodeBehaviour;
using sshtest::TestNode;
namespace signing = testing::draxo_signing;

// What the scripted node saw, across all its channels.
struct NodeLog {
  std::mutex mutex;
  std::vector<Limits> offers;
  std::vector<std::string> users;
  int flows = 0;
  int sessions = 0;
  // The session (from 1) that the node refuses with LimitExceeded; 0 refuses none.
  int refuse = 0;

  // Counts sessions afresh, refusing the `n`-th.
  void refuseSession(int n) {
    std::lock_guard lock(mutex);
    sessions = 0;
    refuse = n;
  }

  // The next session's id, or empty for one the node refuses.
  std::string nextSessionId() {
    std::lock_guard lock(mutex);
    if (++sessions == refuse) return {};
    char tail[9];
    std::snprintf(tail, sizeof tail, "%08x", static_cast<unsigned>(sessions));
    return std::string(24, 'a') + tail;
  }
};

Frame frameOf(Type type, std::uint64_t flowId, crypto::ByteView payload) {
  return Frame{type, 0, flowId, PayloadBuffer::copyOf(payload)};
}

// One session of the node over its channel.
asio::awaitable<void> serveSession(std::shared_ptr<ssh::Channel> channel, std::shared_ptr<NodeLog> log) {
  runtime::Conn& conn = *channel;
  auto hello = co_await ReadFrame(conn, kHandshakeMaxPayload, false);
  if (!hello || hello->Type != Type::Hello) co_return;
  Limits offer;
  if (StrictJSON(hello->Payload.view(), offer)) co_return;
  {
    std::lock_guard lock(log->mutex);
    log->offers.push_back(offer);
  }
  Limits selection = offer;
  selection.RequiredFeatures.clear();
  selection.SessionID = log->nextSessionId();
  if (selection.SessionID.empty()) {
    (void)co_await WriteFrame(conn, frameOf(Type::SessionError, 0, codePayload(LimitExceeded)));
    co_return;
  }
  const std::string settings = selection.marshalJSON();
  if (co_await WriteFrame(conn, frameOf(Type::Settings, 0, crypto::asBytes(settings)))) co_return;
  auto ready = co_await ReadFrame(conn, kHandshakeMaxPayload, false);
  if (!ready || ready->Type != Type::Ready) co_return;

  // 1.2.3.4:22, the address the node says it connected from.
  const crypto::Bytes bound = {0x01, 0x01, 0x02, 0x03, 0x04, 0x00, 0x16};
  for (;;) {
    auto frame = co_await ReadFrame(conn, HardMaxPayload, true);
    if (!frame) co_return;
    runtime::Error failed;
    switch (frame->Type) {
      case Type::OpenTCP: {
        {
          std::lock_guard lock(log->mutex);
          ++log->flows;
        }
        failed = co_await WriteFrame(conn, frameOf(Type::OpenOK, frame->FlowID, bound));
        break;
      }
      case Type::Data:
      case Type::FIN:
        failed = co_await WriteFrame(conn, *frame);
        break;
      case Type::Ping:
        failed = co_await WriteFrame(conn, frameOf(Type::Pong, 0, frame->Payload.view()));
        break;
      default:
        break;
    }
    if (failed) co_return;
  }
}

std::shared_ptr<ssh::Signer> freshDeviceSigner() {
  auto signer = ssh::makeEd25519UserSigner(crypto::defaultRandomSource().secretBytes(32));
  EXPECT_TRUE(signer) << signer.error();
  return signer ? std::shared_ptr<ssh::Signer>(*signer) : nullptr;
}

bool eventually(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + 10s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

struct Dialled {
  Result<std::vector<SessionPtr>> sessions;
  // The addresses the carrier dial was asked for.
  std::vector<std::string> asked;
};

class SshSessionsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& session : opened) session->Close();
    node.stop();
  }

  ssh::ServerSettings nodeSettings() {
    ssh::ServerSettings s;
    s.hostKeys = {hostKey};
    s.authorize = [log = log, key = device->publicKey()](std::string_view user, const ssh::PublicKey& offered) {
      std::lock_guard lock(log->mutex);
      log->users.emplace_back(user);
      return offered == key;
    };
    s.sessions.accept = [](const ssh::SessionRequest& request) {
      return request.kind == ssh::SessionRequest::Kind::subsystem && request.name == kDraxoSubsystem;
    };
    s.sessions.serve = [this](ssh::SessionRequest, std::shared_ptr<ssh::Channel> channel) {
      rt.spawn(serveSession(std::move(channel), log));
    };
    return s;
  }

  // The service's profile for this device, naming the node by a documentation address with
  // the node's real host key pinned; the carrier dial takes every address to the loopback
  // node.
  std::shared_ptr<const Profile> profileFor(const ssh::PublicKey& deviceKey) {
    const time::WallTime now = clock.wallNow();
    Profile profile = signing::sampleProfile(now);
    profile.Endpoint.HostKey = hostKey->publicKey().authorizedKeyText();
    profile.Credential.PublicKey = deviceKey.authorizedKeyText();
    const std::string envelope = signing::signProfile(root, profile).marshalJSON();
    auto verified = VerifyProfile(crypto::asBytes(envelope), root.trust(), now);
    EXPECT_TRUE(verified) << verified.error();
    return verified ? *verified : nullptr;
  }

  // What the core host does: the profile's settings with its own carrier dial, then the
  // sessions of the primary node.
  Dialled connect(const std::shared_ptr<const Profile>& profile, const std::shared_ptr<ssh::Signer>& signer,
                  int channels, std::function<void(SessionPtr)> more = {}) {
    auto asked = std::make_shared<std::vector<std::string>>();
    auto configs = SSHConfigs(profile, signer, clock.wallNow());
    if (!configs) return {configs.error(), *asked};
    SSHConfig cfg = configs->front();
    auto dialer = std::make_shared<runtime::TcpDialer>(rt);
    cfg.DialContext = [dialer, asked, target = node.address()](CancelToken token, std::string, std::string address) {
      asked->push_back(std::move(address));
      return dialer->dial(std::move(token), target);
    };
    Options options;
    options.Limits = profile->Limits();
    auto sessions =
        more ? runtime::runBlocking(rt, DialSSHChannelsEarly(rt, lifetime.token, cfg, options, channels, more))
             : runtime::runBlocking(rt, DialSSHChannels(rt, lifetime.token, cfg, options, channels));
    if (sessions) opened.insert(opened.end(), sessions->begin(), sessions->end());
    return {std::move(sessions), *asked};
  }

  // Opens a TCP flow on the session, sends `data`, and reads back as much as was sent.
  std::string echo(const SessionPtr& session, const std::string& data) {
    auto flow = runtime::runBlocking(rt, session->DialContext(CancelToken::background(), "tcp", "10.0.0.1:80"));
    if (!flow) return "no flow: " + flow.error().message();
    std::shared_ptr<runtime::Conn> conn = *flow;
    auto payload = sshtest::bytes(data);
    auto written = runtime::runBlocking(rt, conn->write(payload));
    if (!written.ok()) return "write failed: " + written.error.message();
    auto back = runtime::runBlocking(rt, sshtest::readExactly(conn, data.size()));
    conn->close();
    return back;
  }

  time::Clock& clock = time::SystemClock::instance();
  runtime::Runtime rt{clock, runtime::Runtime::Options{.threads = 4}};
  runtime::WithCancel lifetime = CancelToken::background().withCancel();
  signing::TestTrustRoot root = signing::TestTrustRoot::generate("draxo-test-1");
  std::shared_ptr<ssh::HostKeySigner> hostKey = ssh::generateEd25519Signer();
  std::shared_ptr<ssh::Signer> device = freshDeviceSigner();
  std::shared_ptr<NodeLog> log = std::make_shared<NodeLog>();
  TestNode node{rt, NodeBehaviour::sshServer, nodeSettings()};
  std::vector<SessionPtr> opened;
};

TEST_F(SshSessionsTest, AProfileGivesASessionOverSSHWhoseFlowCarriesBytesBothWays) {
  const auto profile = profileFor(device->publicKey());
  ASSERT_TRUE(profile);
  Dialled d = connect(profile, device, 1);
  ASSERT_TRUE(d.sessions) << d.sessions.error();
  ASSERT_EQ(d.sessions->size(), 1u);
  const SessionPtr session = d.sessions->front();
  EXPECT_EQ(d.asked, std::vector<std::string>{"192.0.2.10:22"});
  {
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->users, std::vector<std::string>{std::string(signing::kSampleUsername)});
    ASSERT_EQ(log->offers.size(), 1u);
    // The profile's features, and the small start every session asks for.
    std::vector<std::string> offered = profile->Limits().Features;
    offered.emplace_back(kFeatureInitialCredit64K);
    EXPECT_EQ(log->offers.front().Features, offered);
  }
  EXPECT_EQ(session->selection().SessionID, std::string(24, 'a') + "00000001");
  // The pool reaches the TCP connection under the channel.
  ASSERT_TRUE(session->Transport());
  EXPECT_EQ(session->Transport()->remoteAddress().toString(), node.address());
  EXPECT_EQ(node.logins(), 1u);

  auto flow = runtime::runBlocking(rt, session->DialContext(CancelToken::background(), "tcp", "10.0.0.1:80"));
  ASSERT_TRUE(flow) << flow.error();
  std::shared_ptr<runtime::Conn> conn = *flow;
  // More than one Data frame each way.
  const std::string data = sshtest::pattern(40 * 1024);
  auto payload = sshtest::bytes(data);
  auto written = runtime::runBlocking(rt, conn->write(payload));
  ASSERT_TRUE(written.ok()) << written.error;
  EXPECT_TRUE(runtime::runBlocking(rt, sshtest::readExactly(conn, data.size())) == data);
  // An orderly end: our FIN, answered by the node's.
  EXPECT_FALSE(runtime::runBlocking(rt, (*flow)->CloseWrite()));
  auto rest = runtime::runBlocking(rt, runtime::conntest::readSome(conn, 16));
  EXPECT_EQ(rest.result.bytes, 0u);
  EXPECT_TRUE(runtime::is(rest.result.error, runtime::ErrorKind::endOfStream)) << rest.result.error;

  EXPECT_FALSE(session->Close());
  EXPECT_TRUE(session->Done().isDone());
}

TEST_F(SshSessionsTest, SeveralSessionsShareOneSSHConnection) {
  const auto profile = profileFor(device->publicKey());
  ASSERT_TRUE(profile);
  for (const bool early : {false, true}) {
    SCOPED_TRACE(early ? "handed over as they open" : "all at once");
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<SessionPtr> later;
    std::function<void(SessionPtr)> more;
    if (early) {
      more = [&](SessionPtr session) {
        std::lock_guard lock(mutex);
        later.push_back(std::move(session));
        arrived.notify_all();
      };
    }
    const int accepted = node.accepted();
    Dialled d = connect(profile, device, 3, more);
    ASSERT_TRUE(d.sessions) << d.sessions.error();
    std::vector<SessionPtr> sessions = *d.sessions;
    ASSERT_EQ(sessions.size(), early ? 1u : 3u);
    if (early) {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(arrived.wait_for(lock, 20s, [&] { return later.size() == 2; }));
      sessions.insert(sessions.end(), later.begin(), later.end());
      opened.insert(opened.end(), later.begin(), later.end());
    }
    EXPECT_EQ(node.accepted(), accepted + 1);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      ids.insert(sessions[i]->selection().SessionID);
      EXPECT_EQ(sessions[i]->Transport(), sessions[0]->Transport());
      const std::string data = "session " + std::to_string(i) + " " + sshtest::pattern(5000 + i);
      EXPECT_TRUE(echo(sessions[i], data) == data) << "session " << i;
    }
    EXPECT_EQ(ids.size(), 3u);
    // Ending one session ends only its channel.
    EXPECT_FALSE(sessions[0]->Close());
    EXPECT_EQ(echo(sessions[2], "still here"), "still here");
    EXPECT_FALSE(sessions[2]->Done().isDone());
    // A session that fails aborts its carrier, and with it the whole connection.
    sessions[1]->failWithClose(ProtocolError.err(), false);
    EXPECT_TRUE(eventually([&] { return sessions[2]->Done().isDone(); })) << "the last session outlived the abort";
    for (auto& session : sessions) session->Close();
  }
}

// The node turns down one session of the connection: a later one is left out and the
// sessions running on the connection stay; the first one fails the dial with its code.
TEST_F(SshSessionsTest, ASessionTheNodeRefusesIsLeftOutOrFailsTheDialWhenItIsTheFirst) {
  const auto profile = profileFor(device->publicKey());
  ASSERT_TRUE(profile);
  {
    SCOPED_TRACE("the third refused");
    log->refuseSession(3);
    Dialled d = connect(profile, device, 3);
    ASSERT_TRUE(d.sessions) << d.sessions.error();
    ASSERT_EQ(d.sessions->size(), 2u);
    for (std::size_t i = 0; i < d.sessions->size(); ++i) {
      const SessionPtr& session = (*d.sessions)[i];
      EXPECT_FALSE(session->Done().isDone()) << "session " << i;
      const std::string data = "session " + std::to_string(i);
      EXPECT_EQ(echo(session, data), data);
    }
    EXPECT_EQ(node.accepted(), 1);
  }
  {
    SCOPED_TRACE("the first refused");
    log->refuseSession(1);
    Dialled d = connect(profile, device, 3);
    ASSERT_FALSE(d.sessions);
    EXPECT_EQ(codeOf(d.sessions.error()), LimitExceeded) << d.sessions.error();
    EXPECT_EQ(node.accepted(), 2);
  }
}

TEST_F(SshSessionsTest, AProfileForAnotherDeviceKeyIsRefusedBeforeAnythingIsDialled) {
  const auto profile = profileFor(freshDeviceSigner()->publicKey());
  ASSERT_TRUE(profile);
  Dialled d = connect(profile, device, 1);
  ASSERT_FALSE(d.sessions);
  EXPECT_EQ(d.sessions.error().message(), "local device key does not match signed profile");
  EXPECT_TRUE(runtime::is(d.sessions.error(), ErrDeviceKeyMismatch()));
  EXPECT_TRUE(d.asked.empty());
  EXPECT_EQ(node.accepted(), 0);
}

}  // namespace
}  // namespace korvel::core::draxo
