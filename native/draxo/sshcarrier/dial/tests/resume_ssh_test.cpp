#include "native/draxo/sshcarrier/dial/resume_ssh.h"

#include <gtest/gtest.h>

#include "lib/runtime/tests/conn_test_support.h"
#include "native/draxo/core/resume/tests/resume_test_support.h"
#include "native/draxo/sshcarrier/dial/ssh_dial.h"
#include "native/draxo/sshcarrier/ssh_sessions.h"
#include "native/draxo/sshcarrier/tests/ssh_test_support.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/frame.h"
#include "native/draxo/core/wire/strict_json.h"

// A resumable session over lib/ssh's server role, whose channels a scripted node serves:
// the node kills the first channel, and the session resumes on a new one.
namespace korvel::core::draxo {
namespace {

using namespace std::chrono_literals;
using resumetest::readRecord;
using resumetest::Record;
using resumetest::recordBytes;
using runtime::CancelToken;
using runtime::Result;
using SessionPtr = std::shared_ptr<Session>;

const std::string kSessionId = "00112233445566778899aabbccddeeff";

Limits nodeSelection() {
  Limits l = DefaultLimits();
  l.RequiredFeatures.clear();
  l.Features.push_back("carrier-resume-v1");
  l.SessionID = kSessionId;
  return l;
}

asio::awaitable<void> writeFrameTo(std::shared_ptr<runtime::Conn> end, Frame frame) {
  (void)co_await WriteFrame(*end, frame);
}

asio::awaitable<void> readInto(std::shared_ptr<runtime::Conn> end, std::shared_ptr<std::vector<std::uint8_t>> out) {
  (void)co_await readFull(*end, *out);
}

// A session frame with a counter payload as the bytes WriteFrame puts on the wire.
std::string frameBytes(Type type, std::uint64_t counter) {
  time::VirtualClock clock;
  runtime::Runtime rt(clock);
  auto ends = runtime::makePipe(rt);
  Frame frame{type, 0, 0, PayloadBuffer::copyOf(counterPayload(counter))};
  auto out = std::make_shared<std::vector<std::uint8_t>>(HeaderSize + 8);
  rt.spawn(writeFrameTo(ends.first, std::move(frame)));
  rt.spawn(readInto(ends.second, out));
  clock.runUntilIdle();
  return std::string(out->begin(), out->end());
}

// What the node saw, channel by channel.
struct NodeLog {
  int channels = 0;
  std::vector<Limits> hellos;
  std::vector<Record> records;
  bool answerResume = true;
  bool killedFirst = false;
  bool done = false;
};

asio::awaitable<runtime::Error> sendRecord(std::shared_ptr<runtime::Conn> c, std::uint64_t offset,
                                           std::uint64_t ack, std::string payload) {
  co_return co_await writeAll(*c, recordBytes(offset, ack, payload, static_cast<std::uint32_t>(payload.size())));
}

asio::awaitable<std::optional<Record>> nextRecord(std::shared_ptr<runtime::Conn> c, std::shared_ptr<NodeLog> log) {
  auto reading = readRecord(c);
  Result<Record> got = co_await std::move(reading);
  if (!got) co_return std::nullopt;
  log->records.push_back(*got);
  co_return *got;
}

// One channel of the node: the exchange (first or resumed), then the script of records.
asio::awaitable<void> serveChannel(std::shared_ptr<NodeLog> log, std::shared_ptr<ssh::Channel> channel) {
  const int n = ++log->channels;
  std::shared_ptr<runtime::Conn> c = channel;
  Result<Frame> hello = co_await ReadFrame(*c, HardMaxPayload, false);
  if (!hello) co_return;
  Limits offer;
  (void)StrictJSON(hello->Payload.view(), offer);
  log->hellos.push_back(offer);
  if (n > 1 && !log->answerResume) co_return;  // silent: the resume must time out
  const std::string settings = nodeSelection().marshalJSON();
  Frame answer{Type::Settings, 0, 0, PayloadBuffer::copyOf(crypto::asBytes(settings))};
  (void)co_await WriteFrame(*c, answer);
  Result<Frame> ready = co_await ReadFrame(*c, HardMaxPayload, false);
  if (!ready || ready->Type != Type::Ready) co_return;

  const std::string ping = frameBytes(Type::Ping, 77);
  const std::string pong = frameBytes(Type::Pong, 77);
  if (n == 1) {
    (void)co_await nextRecord(c, log);  // the acknowledgement that opens every carrier
    (void)co_await sendRecord(c, 0, 0, ping);
    (void)co_await nextRecord(c, log);  // the Pong, which the node never acknowledges
    channel->close();
    log->killedFirst = true;
    co_return;
  }
  // The client resends the Pong; the node, having lost our acknowledgement, the Ping.
  (void)co_await nextRecord(c, log);
  (void)co_await sendRecord(c, 0, pong.size(), ping + frameBytes(Type::Ping, 78));
  for (int i = 0; i < 3; ++i) {
    std::optional<Record> r = co_await nextRecord(c, log);
    if (!r || !r->payload.empty()) break;
  }
  log->done = true;
  co_await c->read(std::span<std::byte>());
}

class ResumeSSHTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (auto& s : sessions) s->Close();
    node.reset();
    sshtest::driveFor(clock, 20ms);
  }

  void startNode() {
    ssh::ServerSettings settings = keys.server(rt);
    settings.sessions.serve = [this](ssh::SessionRequest, std::shared_ptr<ssh::Channel> channel) {
      rt.spawn(serveChannel(log, std::move(channel)));
    };
    node = std::make_unique<sshtest::TestNode>(rt, sshtest::NodeBehaviour::sshServer, settings);
  }

  SSHConfig config() {
    SSHConfig cfg;
    cfg.Address = node->address();
    cfg.User = "root";
    cfg.Signer = keys.user;
    cfg.HostKey = keys.hostKey->publicKey();
    return cfg;
  }

  void dialOne() {
    Options options;
    options.Resume = true;
    auto d = sshtest::spawnOn(rt, DialSSHChannels<SessionPtr>(rt, CancelToken(), config(), clientSessionMaker(rt, options), 1));
    ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return d.done(); }));
    ASSERT_TRUE(d.value()) << d.value().error();
    sessions = *d.value();
    ASSERT_EQ(sessions.size(), 1u);
  }

  time::VirtualClock clock;
  runtime::Runtime rt{clock};
  ssh::sessiontest::Keys keys;
  std::shared_ptr<NodeLog> log = std::make_shared<NodeLog>();
  std::unique_ptr<sshtest::TestNode> node;
  std::vector<SessionPtr> sessions;
};

TEST_F(ResumeSSHTest, AKilledChannelIsReplacedAndNothingIsLostOrRepeated) {
  startNode();
  dialOne();
  ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return log->done; }));
  EXPECT_TRUE(log->killedFirst);
  EXPECT_EQ(node->logins(), 2u) << "the lost carrier's abort ended its connection; the resume made a new one";
  ASSERT_EQ(log->hellos.size(), 2u);
  EXPECT_EQ(log->hellos[1].ResumeID, kSessionId);
  EXPECT_EQ(log->hellos[1].SessionID, "");
  EXPECT_EQ(log->hellos[1].RequiredFeatures, std::vector<std::string>{"carrier-resume-v1"});

  const std::string ping = frameBytes(Type::Ping, 77);
  const std::string pong = frameBytes(Type::Pong, 77);
  ASSERT_GE(log->records.size(), 3u);
  EXPECT_EQ(log->records[1].payload, pong);
  const Record& replayed = log->records[2];
  EXPECT_EQ(replayed.offset, 0u);
  EXPECT_EQ(replayed.ack, ping.size());
  EXPECT_EQ(replayed.payload, pong);
  // After the resend, the only new payload is the answer to the second Ping.
  const Record& last = log->records.back();
  EXPECT_EQ(last.offset, pong.size());
  EXPECT_EQ(last.payload, frameBytes(Type::Pong, 78));
  EXPECT_FALSE(sessions[0]->Err());
  EXPECT_TRUE(sessions[0]->CarrierAttached());
}

TEST_F(ResumeSSHTest, AResumeTheNodeNeverAnswersTimesOutAndIsTriedAgain) {
  log->answerResume = false;
  startNode();
  dialOne();
  ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return log->hellos.size() == 2; }));
  EXPECT_FALSE(sessions[0]->CarrierAttached());
  // Within the 20 s budget nothing more happens; then the dial gives up and the next one
  // starts 50 ms later.
  for (int i = 0; i < 199; ++i) {
    clock.advance(100ms);
    sshtest::driveFor(clock, 1ms);
  }
  EXPECT_EQ(log->hellos.size(), 2u);
  clock.advance(200ms);
  ASSERT_TRUE(runtime::conntest::driveUntil(clock, [&] { return log->hellos.size() == 3; }));
  EXPECT_FALSE(sessions[0]->Err()) << "a timed-out resume is retried, not fatal";
}

}  // namespace
}  // namespace korvel::core::draxo
