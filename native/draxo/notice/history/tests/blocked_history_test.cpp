/*
 * Exercises the registry through a small world with its own virtual clock, seeded random source
 * and signing key. Most tests prepare leases with HistoryWorld::start(), commit them, record
 * events and read the result back through liveJSON() or snapshotOf(). Cancelling a lease's tunnel
 * context stands for the tunnel ending. The parameterised cases cover the refusals of
 * prepareVerified() and the exact error texts.
 */
#include "native/draxo/notice/history/blocked_history.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/hex.h"
#include "lib/crypto/insecure_seeded_random.h"
#include "lib/crypto/sha256.h"
#include "lib/json/reader.h"
#include "lib/time/virtual_clock.h"
#include "native/draxo/notice/history/history_reply.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"
#include "testing/draxo_signing/test_trust_root.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace korvel::core::notice {
namespace {

using testing::draxo_signing::sampleKeyLine;
using testing::draxo_signing::sampleProfile;
using testing::draxo_signing::signProfile;
using testing::draxo_signing::TestTrustRoot;

// Has the 32 lower-case hex digits that the browser binding and the start snapshot require; the
// registry itself stores the ticket without checking it.
constexpr std::string_view kTicket = "0123456789abcdef0123456789abcdef";

class FailingRandom final : public crypto::RandomSource {
 public:
  // The exception derives from std::exception, which is what prepare() catches and turns into an
  // error result.
  void fill(crypto::MutableByteView) override { throw std::runtime_error("no entropy"); }
};

// Member order matters: the registry keeps references to the clock and the random source, so both
// are declared before it and destroyed after it. The profile also reads the clock while it is
// being built.
struct HistoryWorld {
  // A fixed zero offset keeps the log independent of the time zone of the machine running the
  // tests.
  HistoryWorld() : registry(clock, random, [](time::WallTime) { return std::chrono::seconds(0); }) {}

  std::string envelopeOf(const draxo::Profile& p) const { return signProfile(root, p).marshalJSON(); }

  // A lease prepared for `p` on a fresh tunnel context of its own.
  std::shared_ptr<BlockedHistoryLease> start(const draxo::Profile& p, runtime::WithCancel& tunnel) {
    tunnel = runtime::CancelToken().withCancel();
    // The lease is prepared under one context and then given the tunnel's, the order a real start
    // follows, so cancelling `tunnel` ends the lease's context.
    auto lease = registry.prepareVerified(p, envelopeOf(p), kTicket, runtime::CancelToken());
    EXPECT_TRUE(lease) << lease.error().message();
    (*lease)->setContext(tunnel.token);
    return *lease;
  }

  time::VirtualClock clock;
  crypto::InsecureSeededRandom random{7};
  BlockedHistoryRegistry registry;
  TestTrustRoot root = TestTrustRoot::generate("history-root");
  draxo::Profile profile = sampleProfile(clock.wallNow());
};

std::size_t eventCount(const std::string& json) {
  auto parsed = json::parseStrict(json);
  // Text that is not a JSON array gives 9999, so a test expecting one event fails instead of
  // reading it as an empty history.
  return parsed && parsed->is_array() ? parsed->size() : 9999;
}

TEST(BlockedHistory, OnlyTheMostRecentlyPreparedLeaseCommits) {
  HistoryWorld w;
  runtime::WithCancel first;
  runtime::WithCancel second;
  auto older = w.start(w.profile, first);
  auto newer = w.start(w.profile, second);
  // The tickets are 1 and 2 and the counter stands at 2, so the older lease is refused though
  // nothing has been committed yet.
  EXPECT_FALSE(w.registry.commit(older));
  EXPECT_TRUE(w.registry.commit(newer));
  EXPECT_FALSE(w.registry.commit(newer)) << "a lease commits once";
  EXPECT_EQ(newer->ticket(), older->ticket() + 1);
  EXPECT_NE(newer->generation(), older->generation());
  EXPECT_TRUE(crypto::isLowerHex(newer->generation(), 32));
}

TEST(BlockedHistory, CommitIsRefusedForAnEndedContextOrAnotherRegistry) {
  HistoryWorld w;
  runtime::WithCancel tunnel;
  auto lease = w.start(w.profile, tunnel);
  tunnel.cancel();
  // The ticket is the newest and no log is attached, so the cancelled context is the only ground
  // for refusal.
  EXPECT_FALSE(w.registry.commit(lease));
  HistoryWorld other;
  runtime::WithCancel otherTunnel;
  auto foreign = other.start(other.profile, otherTunnel);
  // Both registries have given out one ticket, so the numbers match at 1 and only the owner check
  // can tell this lease apart.
  EXPECT_FALSE(w.registry.commit(foreign));
  EXPECT_FALSE(w.registry.commit(nullptr));
}

TEST(BlockedHistory, AReconnectOfTheSameProfileContinuesTheHistory) {
  HistoryWorld w;
  runtime::WithCancel firstTunnel;
  auto first = w.start(w.profile, firstTunnel);
  ASSERT_TRUE(w.registry.commit(first));
  first->addSourced("ads.example", "example", "tcp", 443, false, "");
  firstTunnel.cancel();
  // Nothing has superseded this lease yet, so the ended context alone has to stop the event.
  first->addSourced("late.example", "example", "tcp", 443, false, "");  // its tunnel ended: dropped

  runtime::WithCancel secondTunnel;
  auto second = w.start(w.profile, secondTunnel);
  ASSERT_TRUE(w.registry.commit(second));
  second->addSourced("ads.example", "example", "tcp", 443, false, "");
  first->addSourced("stale.example", "example", "tcp", 443, false, "");  // superseded: dropped
  auto live = w.registry.liveJSON();
  ASSERT_TRUE(live);
  // Four events are sent and two are dropped; the two for ads.example merge into one entry with a
  // count of 2. A recorded late or stale host would show up as a further entry.
  EXPECT_EQ(eventCount(*live), 1u) << *live;
  EXPECT_NE(live->find("\"count\":2"), std::string::npos) << *live;
  EXPECT_NE(second->generation(), first->generation());
}

TEST(BlockedHistory, ANewKeyOrEntryServiceStartsAnEmptyHistory) {
  HistoryWorld w;
  runtime::WithCancel firstTunnel;
  auto first = w.start(w.profile, firstTunnel);
  ASSERT_TRUE(w.registry.commit(first));
  first->addSourced("ads.example", "example", "tcp", 443, false, "");
  draxo::Profile rekeyed = w.profile;
  // Another public key changes the key digest inside the scope, while the device and key ids stay
  // as they were.
  rekeyed.Credential.PublicKey = sampleKeyLine(42);
  runtime::WithCancel secondTunnel;
  auto second = w.start(rekeyed, secondTunnel);
  ASSERT_TRUE(w.registry.commit(second));
  EXPECT_NE(second->profile(), first->profile());
  // The lease is live, so the answer is an empty array and not the missing value that liveJSON()
  // gives without a live lease.
  EXPECT_EQ(w.registry.liveJSON(), std::optional<std::string>("[]"));
}

TEST(BlockedHistory, AfterTheTunnelEndsNothingIsLiveAndClearingLeavesTheKeptHistory) {
  HistoryWorld w;
  runtime::WithCancel firstTunnel;
  auto first = w.start(w.profile, firstTunnel);
  ASSERT_TRUE(w.registry.commit(first));
  first->addSourced("ads.example", "example", "tcp", 443, false, "");
  firstTunnel.cancel();
  EXPECT_FALSE(w.registry.liveJSON());
  w.registry.clearLive();  // nothing is live: the kept history stays
  runtime::WithCancel secondTunnel;
  auto second = w.start(w.profile, secondTunnel);
  ASSERT_TRUE(w.registry.commit(second));
  auto live = w.registry.liveJSON();
  ASSERT_TRUE(live);
  // The event recorded through the first lease is still there, which shows that the earlier
  // clearLive() did not touch the log.
  EXPECT_EQ(eventCount(*live), 1u) << *live;
  w.registry.clearLive();
  // Clearing empties the log but leaves the lease live, so a value still comes back.
  EXPECT_EQ(w.registry.liveJSON(), std::optional<std::string>("[]"));
}

TEST(BlockedHistory, TheLogStaysBounded) {
  HistoryWorld w;
  runtime::WithCancel tunnel;
  auto lease = w.start(w.profile, tunnel);
  ASSERT_TRUE(w.registry.commit(lease));
  // The hosts h0 to h249 are all different, so no two events merge and the cap alone limits the
  // number of entries.
  for (int i = 0; i < 250; ++i) lease->addSourced("h" + std::to_string(i) + ".example", "r", "udp", 53, false, "");
  EXPECT_EQ(eventCount(*w.registry.liveJSON()), split::kSplitBlockedKeep);
}

TEST(BlockedHistory, APreparedLeaseCarriesThePayloadDigestAndTheTicket) {
  HistoryWorld w;
  const draxo::ProfileEnvelope envelope = signProfile(w.root, w.profile);
  auto lease = w.registry.prepareVerified(w.profile, envelope.marshalJSON(), kTicket, runtime::CancelToken());
  ASSERT_TRUE(lease) << lease.error().message();
  // The expected digest is computed from the decoded payload, which pins down that the Base64 text
  // itself is not what gets hashed.
  EXPECT_EQ((*lease)->payloadSHA(), crypto::sha256Hex(*crypto::base64Decode(envelope.Payload)));
  EXPECT_EQ((*lease)->startTicket(), kTicket);
  EXPECT_TRUE(crypto::isLowerHex((*lease)->profile(), 64));
}

struct PrepareCase {
  const char* name;
  std::string envelope;  // "<signed>": the world's signed envelope
  bool cancelled;
  bool absentContext;
  std::string error;  // "<json>": the envelope's own JSON error, whatever its text
};

// Each case runs in a fresh HistoryWorld, so no ticket or lease carries over from one to the next.
class BlockedHistoryPrepare : public ::testing::TestWithParam<PrepareCase> {};

TEST_P(BlockedHistoryPrepare, RefusesWithItsText) {
  const PrepareCase& c = GetParam();
  HistoryWorld w;
  std::optional<runtime::CancelToken> context;
  // An absent context and a cancelled one are separate cases because prepareVerified() takes an
  // optional: the first leaves it empty, the second fills it with an ended token.
  if (!c.absentContext) {
    runtime::WithCancel op = runtime::CancelToken().withCancel();
    if (c.cancelled) op.cancel();
    context = op.token;
  }
  const std::string envelope = c.envelope == "<signed>" ? w.envelopeOf(w.profile) : c.envelope;
  auto lease = w.registry.prepareVerified(w.profile, envelope, kTicket, context);
  ASSERT_FALSE(lease);
  if (c.error == "<json>") {
    // The parser's error is passed on unchanged, so the test only makes sure that none of the
    // registry's own texts replaced it.
    EXPECT_EQ(lease.error().message().find("DRAXO blocked history"), std::string::npos) << lease.error().message();
  } else {
    EXPECT_EQ(lease.error().message(), c.error);
  }
  // Only the two context cases may carry the cancelled kind; a bad envelope must not look like a
  // cancelled start.
  EXPECT_EQ(runtime::is(lease.error(), runtime::ErrorKind::cancelled), c.cancelled || c.absentContext);
}

// The cases stop at successive steps: the context check, the JSON parse of "{", then the payload.
// "@@" lies outside the Base64 alphabet, and an empty payload is refused with the same text.
INSTANTIATE_TEST_SUITE_P(
    Cases, BlockedHistoryPrepare,
    ::testing::Values(
        PrepareCase{"Cancelled", "<signed>", true, false, "DRAXO blocked history start canceled"},
        PrepareCase{"NoContext", "<signed>", false, true, "DRAXO blocked history start canceled"},
        PrepareCase{"NotJson", "{", false, false, "<json>"},
        PrepareCase{"PayloadNotBase64", R"({"schema_version":1,"key_id":"k","payload":"@@","signature":"s"})", false,
                    false, "DRAXO blocked history verified payload unavailable"},
        PrepareCase{"EmptyPayload", R"({"schema_version":1,"key_id":"k","payload":"","signature":"s"})", false, false,
                    "DRAXO blocked history verified payload unavailable"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BlockedHistoryPrepare, ScopeAndGenerationFailuresHaveTheirTexts) {
  HistoryWorld w;
  draxo::Profile keyless = w.profile;
  // The key line cannot be parsed, so the scope comes back empty and prepare() stops before it
  // draws random bytes.
  keyless.Credential.PublicKey = "not a key";
  auto noScope = w.registry.prepare(keyless);
  ASSERT_FALSE(noScope);
  EXPECT_EQ(noScope.error().message(), "DRAXO blocked history scope unavailable");
  time::VirtualClock clock;
  FailingRandom broken;
  BlockedHistoryRegistry registry(clock, broken);
  // The profile is the intact one, so the scope succeeds and the failure can only come from the
  // random source.
  auto noGeneration = registry.prepare(w.profile);
  ASSERT_FALSE(noGeneration);
  EXPECT_EQ(noGeneration.error().message(), "DRAXO blocked history generation unavailable");
}

TEST(BlockedHistorySnapshot, AnswersTheLiveLeaseOnly) {
  HistoryWorld w;
  runtime::WithCancel tunnel;
  auto lease = w.start(w.profile, tunnel);
  // The lease is prepared and its context is live, yet it is not the registry's current one until
  // commit() runs.
  EXPECT_EQ(w.registry.snapshotOf(lease), unsupportedHistoryReply()) << "not committed";
  ASSERT_TRUE(w.registry.commit(lease));
  lease->addSourced("ads.example", "example", "tcp", 80, true, "");
  const std::string reply = w.registry.snapshotOf(lease);
  // The expected text is spelled out in full, so a change in key order or spacing fails the test;
  // the events must equal liveJSON() byte for byte.
  EXPECT_EQ(reply, R"({"schema_version":1,"supported":true,"profile_scope":")" + lease->profile() +
                       R"(","generation":")" + lease->generation() + R"(","events":)" + *w.registry.liveJSON() + "}");
  tunnel.cancel();
  // The lease is still the current one here, so the ended context alone turns the reply into the
  // unsupported form.
  EXPECT_EQ(w.registry.snapshotOf(lease), R"({"schema_version":1,"supported":false,"events":[]})");
}

}  // namespace
}  // namespace korvel::core::notice
