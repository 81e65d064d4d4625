#include "native/draxo/notice/history/start_snapshot.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/insecure_seeded_random.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/notice/history/history_reply.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace korvel::core::notice {
namespace {

using testing::draxo_signing::sampleProfile;
using testing::draxo_signing::signProfile;
using testing::draxo_signing::TestTrustRoot;

constexpr std::string_view kTicket = "00112233445566778899aabbccddeeff";

class FakeTunnel final : public StartedTunnel {
 public:
  const runtime::CancelToken& context() const override { return ctx.token; }
  bool IsConnected() const override { return connected; }
  bool CanReconnect() const override { return reconnect; }
  runtime::WithCancel ctx = runtime::CancelToken().withCancel();
  bool connected = true;
  bool reconnect = true;
};

// One committed start: the operation's facts, its tunnel and lease, and what the runner
// asks with.
struct StartWorld {
  StartWorld() : history(clock, random, [](time::WallTime) { return std::chrono::seconds(0); }) {
    const draxo::ProfileEnvelope envelope = signProfile(root, sampleProfile(clock.wallNow()));
    payload = crypto::sha256Hex(*crypto::base64Decode(envelope.Payload));
    auto prepared =
        history.prepareVerified(sampleProfile(clock.wallNow()), envelope.marshalJSON(), kTicket, op.token);
    EXPECT_TRUE(prepared) << prepared.error().message();
    lease = *prepared;
    lease->setContext(tunnel->context());
    EXPECT_TRUE(history.commit(lease));
    lease->addSourced("ads.example", "example", "tcp", 443, false, "");
    facts = StartHistoryFacts{.used = true, .context = op.token, .historyTicket = kTicket, .tunnel = tunnel,
                              .lease = lease};
  }

  std::string snapshot() const { return startHistorySnapshot(history, facts, ticket, payload); }

  time::VirtualClock clock;
  crypto::InsecureSeededRandom random{11};
  BlockedHistoryRegistry history;
  TestTrustRoot root = TestTrustRoot::generate("snapshot-root");
  runtime::WithCancel op = runtime::CancelToken().withCancel();
  std::shared_ptr<FakeTunnel> tunnel = std::make_shared<FakeTunnel>();
  std::shared_ptr<BlockedHistoryLease> lease;
  StartHistoryFacts facts;
  std::string ticket{kTicket};
  std::string payload;
};

TEST(StartSnapshot, TheStartsOwnCallerReadsTheLiveHistory) {
  StartWorld w;
  const std::string reply = w.snapshot();
  auto parsed = json::parseStrict(reply);
  ASSERT_TRUE(parsed) << reply;
  EXPECT_EQ((*parsed)["supported"], true);
  EXPECT_EQ((*parsed)["profile_scope"], w.lease->profile());
  EXPECT_EQ((*parsed)["generation"], w.lease->generation());
  ASSERT_EQ((*parsed)["events"].size(), 1u);
  EXPECT_EQ((*parsed)["events"][0]["host"], "ads.example");
  EXPECT_EQ(reply.rfind(R"({"schema_version":1,"supported":true,"profile_scope":")", 0), 0u) << reply;
}

struct MismatchCase {
  const char* name;
  std::function<void(StartWorld&)> spoil;
};

class StartSnapshotMismatch : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(StartSnapshotMismatch, GetsTheUnsupportedReply) {
  StartWorld w;
  GetParam().spoil(w);
  EXPECT_EQ(w.snapshot(), R"({"schema_version":1,"supported":false,"events":[]})");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartSnapshotMismatch,
    ::testing::Values(
        MismatchCase{"UpperCaseTicket", [](StartWorld& w) { w.ticket = "00112233445566778899AABBCCDDEEFF"; }},
        MismatchCase{"ShortTicket", [](StartWorld& w) { w.ticket.pop_back(); }},
        MismatchCase{"OtherTicket", [](StartWorld& w) { w.ticket = "ffeeddccbbaa99887766554433221100"; }},
        MismatchCase{"OtherProfilesPayload",
                     [](StartWorld& w) { w.payload = crypto::sha256Hex(crypto::asBytes("x")); }},
        MismatchCase{"UpperCasePayload",
                     [](StartWorld& w) {
                       for (char& c : w.payload) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                     }},
        MismatchCase{"UnusedOperation", [](StartWorld& w) { w.facts.used = false; }},
        MismatchCase{"CancelledOperation", [](StartWorld& w) { w.op.cancel(); }},
        MismatchCase{"OperationTookAnotherTicket",
                     [](StartWorld& w) { w.facts.historyTicket = "ffeeddccbbaa99887766554433221100"; }},
        MismatchCase{"NoTunnel", [](StartWorld& w) { w.facts.tunnel.reset(); }},
        MismatchCase{"NoLease", [](StartWorld& w) { w.facts.lease.reset(); }},
        MismatchCase{"TunnelEnded", [](StartWorld& w) { w.tunnel->ctx.cancel(); }},
        MismatchCase{"TunnelDown", [](StartWorld& w) { w.tunnel->connected = false; }},
        MismatchCase{"NoReconnect", [](StartWorld& w) { w.tunnel->reconnect = false; }},
        MismatchCase{"LeaseOfAnotherTunnel",
                     [](StartWorld& w) { w.lease->setContext(runtime::CancelToken().withCancel().token); }},
        MismatchCase{"SupersededByANewerStart",
                     [](StartWorld& w) {
                       auto newer = w.history.prepare(sampleProfile(w.clock.wallNow()));
                       ASSERT_TRUE(newer);
                       ASSERT_TRUE(w.history.commit(*newer));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartSnapshot, AReconnectOfTheSameProfileKeepsTheEventsUnderANewGeneration) {
  StartWorld w;
  const std::string before = w.lease->generation();
  w.tunnel->ctx.cancel();
  auto tunnel = std::make_shared<FakeTunnel>();
  const draxo::ProfileEnvelope envelope = signProfile(w.root, sampleProfile(w.clock.wallNow()));
  auto next = w.history.prepareVerified(sampleProfile(w.clock.wallNow()), envelope.marshalJSON(), kTicket, w.op.token);
  ASSERT_TRUE(next);
  (*next)->setContext(tunnel->context());
  ASSERT_TRUE(w.history.commit(*next));
  w.facts.tunnel = tunnel;
  w.facts.lease = *next;
  w.payload = crypto::sha256Hex(*crypto::base64Decode(envelope.Payload));
  auto parsed = json::parseStrict(w.snapshot());
  ASSERT_TRUE(parsed);
  EXPECT_EQ((*parsed)["supported"], true);
  EXPECT_NE((*parsed)["generation"], before);
  EXPECT_EQ((*parsed)["events"].size(), 1u);
}

}  // namespace
}  // namespace korvel::core::notice
