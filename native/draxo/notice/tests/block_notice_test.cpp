#include "native/draxo/notice/block_notice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lib/json/reader.h"
#include "native/draxo/notice/notice_reply.h"
#include "native/draxo/notice/notice_request.h"
#include "native/draxo/notice/tests/notice_fixtures.h"

namespace korvel::core::notice {
namespace {

using namespace testing;

// A notice's life from prepare to retirement, read through its requests.
class BlockNoticeLife : public ::testing::Test {
 protected:
  void SetUp() override { running.run(kId); }

  std::shared_ptr<OwnedBlockNotice> prepared(const std::string& id = kId) {
    auto notice = state.prepare(id, op, configText());
    state.publish(notice);
    return notice;
  }

  std::string ask(std::string_view method, const std::string& id = kId) {
    return state.request(id, requestText(method), running.use());
  }

  // The members of a snapshot reply; a null value when the reply is no snapshot.
  json::Json snapshot(const std::string& id = kId) {
    auto reply = json::parseStrict(ask(kSnapshotMethod, id));
    if (!reply || !reply->is_object() || !reply->contains("native_generation")) return json::Json();
    return *reply;
  }

  BlockNoticeState state;
  RunningOperations running;
  std::shared_ptr<LiveHistory> op = std::make_shared<LiveHistory>();
};

TEST_F(BlockNoticeLife, PrepareTakesTheCommandNonceAsHistoryTicket) {
  auto notice = state.prepare(kId, op, configText());
  EXPECT_TRUE(notice->eligible());
  EXPECT_EQ(notice->id(), kId);
  EXPECT_EQ(op->ticket(), kNonce);
}

TEST_F(BlockNoticeLife, InvalidOrEmptyConfigurationLeavesTheNoticeIneligible) {
  json::Json invalid = configJson();
  invalid["enabled"] = nullptr;
  for (const std::string& configuration : {std::string(), compact(invalid)}) {
    auto history = std::make_shared<LiveHistory>();
    auto notice = state.prepare(kId, history, configuration);
    EXPECT_FALSE(notice->eligible());
    EXPECT_EQ(history->ticket(), "");  // an invalid configuration asks for no ticket
  }
}

TEST_F(BlockNoticeLife, RefusedTicketLeavesTheNoticeIneligible) {
  op->refuseTicket = true;
  EXPECT_FALSE(state.prepare(kId, op, configText())->eligible());
  EXPECT_FALSE(state.prepare(kId, nullptr, configText())->eligible());
}

TEST_F(BlockNoticeLife, IneligibleNoticeIsPublishedAndAnswersUnsupported) {
  running.run(kOtherId);
  auto earlierOp = std::make_shared<LiveHistory>();
  auto earlier = state.prepare(kOtherId, earlierOp, configText());
  state.publish(earlier);
  state.bind(earlier, envelopeFor(kPayloadText));
  ASSERT_FALSE(snapshot(kOtherId).is_null());

  auto ineligible = state.prepare(kId, op, "");
  state.publish(ineligible);
  EXPECT_EQ(state.bind(ineligible, envelopeFor(kPayloadText)), nullptr);
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
  EXPECT_EQ(op->snapshots, 0);
  // Published all the same: it took the place of the notice published before it.
  EXPECT_EQ(ask(kSnapshotMethod, kOtherId), kUnsupportedNoticeReply);
}

TEST_F(BlockNoticeLife, PublicationGivesTheNextGenerationAndReplacesTheCurrentNotice) {
  auto first = prepared();
  state.bind(first, envelopeFor(kPayloadText));
  EXPECT_EQ(snapshot()["native_generation"], 1);

  running.run(kOtherId);
  auto otherOp = std::make_shared<LiveHistory>();
  auto second = state.prepare(kOtherId, otherOp, configText());
  state.publish(second);
  state.bind(second, envelopeFor(kPayloadText));
  EXPECT_EQ(ask(kSnapshotMethod, kId), kUnsupportedNoticeReply);  // no longer current
  EXPECT_EQ(snapshot(kOtherId)["native_generation"], 2);
}

TEST_F(BlockNoticeLife, RetiredNoticeIsNotPublished) {
  auto notice = state.prepare(kId, op, configText());
  state.retireState(notice);  // a start refused before the prepare answered
  state.publish(notice);
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
}

TEST_F(BlockNoticeLife, BindingNeedsTheConfiguredPayload) {
  auto notice = prepared();
  EXPECT_EQ(state.bind(notice, envelopeFor(kRenewedPayloadText)), nullptr);
  EXPECT_EQ(state.bind(notice, "{}"), nullptr);
  // Unbound, the notice stays current and asks the history with the configured payload.
  EXPECT_EQ(snapshot()["applied_payload_sha256"], kPayloadHash);
  EXPECT_NE(state.bind(notice, envelopeFor(kPayloadText)), nullptr);
}

TEST_F(BlockNoticeLife, RetiredNoticeBindsNothing) {
  auto notice = prepared();
  state.retireState(notice);
  EXPECT_EQ(state.bind(notice, envelopeFor(kPayloadText)), nullptr);
}

TEST_F(BlockNoticeLife, RetireStateEndsTheNotice) {
  auto notice = prepared();
  state.bind(notice, envelopeFor(kPayloadText));
  ASSERT_FALSE(snapshot().is_null());
  state.retireState(notice);
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
  state.publish(notice);  // retired for good
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
}

TEST_F(BlockNoticeLife, RetireByIdEndsOnlyThatOperationsNotice) {
  auto notice = prepared();
  state.bind(notice, envelopeFor(kPayloadText));
  state.retire(kOtherId);
  ASSERT_FALSE(snapshot().is_null());
  state.retire(kId);
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
}

TEST_F(BlockNoticeLife, RetireOfAnOlderIdLeavesTheNewerNotice) {
  auto older = prepared();
  state.retireState(older);
  running.run(kOtherId);
  auto newerOp = std::make_shared<LiveHistory>();
  auto newer = state.prepare(kOtherId, newerOp, configText());
  state.publish(newer);
  state.bind(newer, envelopeFor(kPayloadText));
  state.retire(kId);  // the older operation's stop, late
  EXPECT_FALSE(snapshot(kOtherId).is_null());
}

// A supervised restart: the engine makes a new operation, asks the binder before the
// start and tells it after adoption.
class NoticeRestartsTest : public BlockNoticeLife {
 protected:
  void SetUp() override {
    BlockNoticeLife::SetUp();
    notice = prepared();
    binder = state.bind(notice, envelopeFor(kPayloadText));
    ASSERT_NE(binder, nullptr);
    ASSERT_EQ(snapshot()["native_generation"], 1);
  }

  std::shared_ptr<OwnedBlockNotice> notice;
  std::shared_ptr<NoticeRestarts> binder;
};

TEST_F(NoticeRestartsTest, RestartWithTheSameRoutingMovesTheNoticeAndRaisesItsGeneration) {
  auto restarted = std::make_shared<LiveHistory>();
  restarted->generation = "gen-8";
  binder->PrepareRestart(restarted, envelopeFor(kPayloadText));
  EXPECT_EQ(restarted->ticket(), kNonce);
  binder->RestartStarted(restarted);
  const json::Json reply = snapshot();
  EXPECT_EQ(reply["native_generation"], 2);
  EXPECT_EQ(reply["generation"], "gen-8");
  EXPECT_EQ(reply["owner_start_history_generation"], "gen-7");  // from the first request
  EXPECT_EQ(restarted->snapshots, 1);
}

TEST_F(NoticeRestartsTest, RestartAfterARenewalKeepingTheRoutingReadsTheRenewedPayload) {
  auto restarted = std::make_shared<LiveHistory>(kRenewedPayloadHash);
  binder->PrepareRestart(restarted, envelopeFor(kRenewedPayloadText));
  binder->RestartStarted(restarted);
  const json::Json reply = snapshot();
  EXPECT_EQ(reply["applied_payload_sha256"], kRenewedPayloadHash);
  EXPECT_EQ(reply["payload_sha256"], kPayloadHash);
  EXPECT_EQ(reply["native_generation"], 2);
}

TEST_F(NoticeRestartsTest, RestartWithAnotherRoutingRetiresTheNotice) {
  auto restarted = std::make_shared<LiveHistory>();
  binder->PrepareRestart(restarted, envelopeFor(kRenewedPayloadText, R"({"revision":2,"rules":[]})"));
  EXPECT_EQ(restarted->ticket(), "");
  binder->RestartStarted(restarted);
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
  // Retired for good: a later restart keeping the old routing brings nothing back.
  auto again = std::make_shared<LiveHistory>();
  binder->PrepareRestart(again, envelopeFor(kPayloadText));
  binder->RestartStarted(again);
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
}

TEST_F(NoticeRestartsTest, RestartWithAnUnreadableEnvelopeRetiresTheNotice) {
  binder->PrepareRestart(std::make_shared<LiveHistory>(), "{\"payload\":\"\"}");
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
}

TEST_F(NoticeRestartsTest, OnlyThePreparedOperationIsAdopted) {
  auto prepared = std::make_shared<LiveHistory>();
  binder->PrepareRestart(prepared, envelopeFor(kPayloadText));
  binder->RestartStarted(std::make_shared<LiveHistory>());
  EXPECT_EQ(snapshot()["native_generation"], 1);
  EXPECT_EQ(op->snapshots, 2);  // still the first operation's history
}

TEST_F(NoticeRestartsTest, RestartWhoseOperationRefusesTheTicketIsNotAdopted) {
  auto restarted = std::make_shared<LiveHistory>();
  restarted->refuseTicket = true;
  binder->PrepareRestart(restarted, envelopeFor(kPayloadText));
  binder->RestartStarted(restarted);
  EXPECT_EQ(snapshot()["native_generation"], 1);
}

TEST_F(NoticeRestartsTest, APreparationReplacesTheEarlierPendingOne) {
  auto first = std::make_shared<LiveHistory>();
  auto second = std::make_shared<LiveHistory>();
  binder->PrepareRestart(first, envelopeFor(kPayloadText));
  binder->PrepareRestart(second, envelopeFor(kPayloadText));
  binder->RestartStarted(first);  // a failed restart's operation
  EXPECT_EQ(snapshot()["native_generation"], 1);
  binder->RestartStarted(second);
  EXPECT_EQ(snapshot()["native_generation"], 2);
  binder->RestartStarted(second);  // told twice: adopted once
  EXPECT_EQ(snapshot()["native_generation"], 2);
}

TEST_F(NoticeRestartsTest, NoticeThatIsNoLongerCurrentIgnoresRestarts) {
  running.run(kOtherId);
  auto newer = state.prepare(kOtherId, std::make_shared<LiveHistory>(), configText());
  state.publish(newer);  // generation 2
  auto restarted = std::make_shared<LiveHistory>();
  binder->PrepareRestart(restarted, envelopeFor(kPayloadText));
  EXPECT_EQ(restarted->ticket(), "");
  binder->RestartStarted(restarted);
  state.bind(newer, envelopeFor(kPayloadText));
  EXPECT_EQ(snapshot(kOtherId)["native_generation"], 2);
}

TEST_F(NoticeRestartsTest, StopDuringARestartEndsTheNotice) {
  auto restarted = std::make_shared<LiveHistory>();
  binder->PrepareRestart(restarted, envelopeFor(kPayloadText));
  state.retireState(notice);
  binder->RestartStarted(restarted);
  EXPECT_EQ(ask(kSnapshotMethod), kUnsupportedNoticeReply);
}

// The process's own state, as the C interface drives it, with the operation the tunnel
// start gives today: it has no blocked-site history yet, so every request is unsupported.
TEST(ProcessBlockNotice, OperationWithoutHistoryAnswersUnsupported) {
  const std::string id = "9999aaaa9999aaaa9999aaaa9999aaaa";
  auto op = std::make_shared<UnsupportedHistory>();
  auto notice = prepareBlockedNotice(id, op, configText());
  ASSERT_TRUE(notice->eligible());
  publishBlockedNotice(notice);
  ASSERT_NE(bindNoticeRestarts(notice, envelopeFor(kPayloadText)), nullptr);
  RunningOperations running;
  running.run(id);
  for (auto method : {kSnapshotMethod, kConfigureMethod, kRetireMethod}) {
    EXPECT_EQ(ownedBlockedNoticeRequest(id, requestText(method), running.use()), kUnsupportedNoticeReply);
  }
  retireBlockedNotice(id);
  retireBlockedNoticeState(notice);
  EXPECT_EQ(bindNoticeRestarts(notice, envelopeFor(kPayloadText)), nullptr);
}

TEST(UnsupportedHistory, TakesOneWellFormedTicket) {
  UnsupportedHistory history;
  EXPECT_FALSE(history.SetBlockedHistoryTicket("00112233445566778899AABBCCDDEEFF"));
  EXPECT_FALSE(history.SetBlockedHistoryTicket("0011"));
  EXPECT_TRUE(history.SetBlockedHistoryTicket(kNonce));
  EXPECT_FALSE(history.SetBlockedHistoryTicket(kNonce));
  EXPECT_EQ(history.BlockedHistorySnapshot(kNonce, kPayloadHash),
            R"({"schema_version":1,"supported":false,"events":[]})");
}

}  // namespace
}  // namespace korvel::core::notice
