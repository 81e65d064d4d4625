/*
 * Runs a session whose frames travel inside records with an offset and an acknowledgement, and
 * takes its carrier away to see what is sent again. The fixture is both sides of the replacement:
 * dial() hands the session the carriers a test has queued, while next() and send() read and write
 * raw records on peer, the node's end of the current carrier. A test that swaps the carrier must
 * therefore queue one end of a new pipe and point peer at the other. Redials depend on the virtual
 * clock, so a retry happens when a test advances it.
 */
#include <gtest/gtest.h>

#include "native/draxo/core/resume/tests/resume_test_support.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo::testing {
namespace {

using resumetest::readRecord;
using resumetest::Record;
using resumetest::recordBytes;
using resumetest::writeBytes;

// Both parameters are taken by value so that they live in the coroutine's frame: the connection
// and the frame must outlast a write that is suspended.
asio::awaitable<runtime::Error> writeFrameTo(std::shared_ptr<runtime::Conn> end, Frame frame) {
  co_return co_await WriteFrame(*end, frame);
}

// A failed read is not reported here. The buffer starts zeroed and keeps its length n, so missing
// bytes show up as zeros when the text is compared.
asio::awaitable<std::string> readBytes(std::shared_ptr<runtime::Conn> end, std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  (void)co_await readFull(*end, bytes);
  co_return std::string(bytes.begin(), bytes.end());
}

// A session whose node selects resume: the frames travel in records, and a lost carrier
// is replaced through the options' resume dial without the session noticing.
class SessionResumeTest : public SessionFixture {
 protected:
  // The selection passed to every resume dial, including those that fail, so its size is the
  // number of attempts.
  std::vector<Limits> dialled;
  std::deque<std::shared_ptr<runtime::Conn>> carriers;
  // The node's end of the carrier in use. It starts as the end of the fixture's pipe, and a test
  // must reassign it when it supplies a new carrier.
  std::shared_ptr<runtime::Conn> peer = pipe.second;
  // While this is set, every dial fails with it, even if a carrier is queued.
  runtime::Error refusal;

  static asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dial(SessionResumeTest* self,
                                                                               runtime::CancelToken,
                                                                               Limits selection) {
    // Recorded before any outcome is chosen, so refused and unsuccessful attempts count as well.
    self->dialled.push_back(std::move(selection));
    if (self->refusal) co_return self->refusal;
    if (self->carriers.empty()) co_return runtime::Error::make(runtime::ErrorKind::other, "no carrier yet");
    auto next = self->carriers.front();
    self->carriers.pop_front();
    co_return next;
  }

  Options resumeOptions() {
    Options options;
    options.Resume = true;
    // The lambda is a plain function that returns dial's coroutine. The arguments move into that
    // coroutine's frame, so nothing refers back to the lambda once it has returned; only the
    // fixture has to stay alive.
    options.resumeDial = [this](runtime::CancelToken token, Limits selection) {
      return dial(this, std::move(token), std::move(selection));
    };
    return options;
  }

  // The ASSERT macros leave just this helper, not the test that called it. Each caller therefore
  // checks session again before using it.
  void establishResumed() {
    auto outcome = begin(resumeOptions());
    node.hold();  // from Ready on, the carrier carries records, which the test reads itself
    Limits selection = nodeSelection();
    selection.Features.push_back("carrier-resume-v1");
    node.send(makeFrame(Type::Settings, 0, crypto::asBytes(selection.marshalJSON())));
    idle();
    ASSERT_TRUE(outcome.ready());
    ASSERT_TRUE(*outcome.value()) << outcome.value()->error();
    session = **outcome.value();
  }

  // Gives a default Record when none has arrived or the read failed, so that the missing value is
  // never dereferenced and the test goes on to its own checks.
  Record next() {
    auto got = run(readRecord(peer));
    EXPECT_TRUE(got.ready()) << "no record";
    if (!got.ready() || !*got.value()) return {};
    return **got.value();
  }
  std::string bytesOf(Frame frame) {
    auto ends = runtime::makePipe(rt);
    // Worked out before the frame is moved away on the next line. A Ping has a 16-byte header and
    // an 8-byte counter, which makes 24 bytes.
    const std::size_t size = HeaderSize + frame.Payload.view().size();
    auto writing = run(writeFrameTo(ends.first, std::move(frame)));
    auto text = run(readBytes(ends.second, size));
    return text.ready() ? *text.value() : std::string();
  }
  // offset is where the payload starts in the node's byte stream, and ack is how many bytes of the
  // session's stream the node has received. An ack of 0 keeps everything the session sent due for
  // replay.
  void send(std::uint64_t offset, std::uint64_t ack, const std::string& payload) {
    run(writeBytes(peer, recordBytes(offset, ack, payload, static_cast<std::uint32_t>(payload.size()))));
  }
};

TEST_F(SessionResumeTest, WithoutResumeTheCarrierIsAlwaysAttachedAndNotRecovered) {
  ASSERT_TRUE(establish());
  EXPECT_FALSE(session->RecoverCarrier());
  EXPECT_TRUE(session->CarrierAttached());
}

// The carrier dies with a Pong on its way and the node's Ping unacknowledged: after the
// resume each side gets exactly what it missed, once.
TEST_F(SessionResumeTest, SessionResumesOnANewCarrierWithByteExactReplay) {
  establishResumed();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->CarrierAttached());
  const Record first = next();
  EXPECT_EQ(first.offset, 0u);
  EXPECT_EQ(first.ack, 0u);
  EXPECT_EQ(first.payload, "");

  const std::string ping = bytesOf(counterFrame(Type::Ping, 0, 77));
  const std::string pong = bytesOf(counterFrame(Type::Pong, 0, 77));
  send(0, 0, ping);
  const Record answered = next();
  EXPECT_EQ(answered.offset, 0u);
  EXPECT_EQ(answered.ack, ping.size());
  EXPECT_EQ(answered.payload, pong);

  auto fresh = runtime::makePipe(rt);
  // Queued before the old carrier closes, so the first redial finds it and succeeds without the
  // clock moving.
  carriers.push_back(fresh.first);
  peer->close();
  peer = fresh.second;
  idle();
  ASSERT_EQ(dialled.size(), 1u);
  EXPECT_EQ(dialled[0].SessionID, kSessionId);
  EXPECT_TRUE(contains(dialled[0].Features, kFeatureCarrierResume));
  EXPECT_TRUE(session->CarrierAttached());

  // Nothing of ours was acknowledged: the Pong again, from offset 0.
  const Record replayed = next();
  EXPECT_EQ(replayed.offset, 0u);
  EXPECT_EQ(replayed.ack, ping.size());
  EXPECT_EQ(replayed.payload, pong);
  // The node resends its Ping too; the session must not see it twice.
  send(0, pong.size(), ping);
  // Left waiting on purpose. The same read later receives the record that answers the second Ping,
  // so no record can slip by in between.
  auto pending = run(readRecord(peer));
  clock.advance(50ms);
  EXPECT_FALSE(pending.ready()) << "nothing new arrived, so nothing is owed";
  // A fresh Ping is answered once, right after the first Pong.
  const std::string ping2 = bytesOf(counterFrame(Type::Ping, 0, 78));
  send(ping.size(), pong.size(), ping2);
  ASSERT_TRUE(pending.ready());
  ASSERT_TRUE(*pending.value());
  Record answer2 = **pending.value();
  if (answer2.payload.empty()) answer2 = next();  // an acknowledgement may go first
  // With 24-byte frames the first Pong fills bytes 0 to 23, so this one starts at 24, and the two
  // Pings bring the acknowledgement to 48.
  EXPECT_EQ(answer2.offset, pong.size());
  EXPECT_EQ(answer2.ack, ping.size() + ping2.size());
  EXPECT_EQ(answer2.payload, bytesOf(counterFrame(Type::Pong, 0, 78)));
  EXPECT_FALSE(session->Err());
}

TEST_F(SessionResumeTest, RecoverCarrierDetachesUntilTheRedialSucceeds) {
  establishResumed();
  ASSERT_TRUE(session);
  (void)next();
  EXPECT_TRUE(session->RecoverCarrier());
  idle();
  EXPECT_FALSE(session->CarrierAttached());
  // No carrier is queued yet, so this attempt has failed. The next comes once the clock has moved
  // 50 ms, by which time one is waiting.
  EXPECT_EQ(dialled.size(), 1u);
  auto fresh = runtime::makePipe(rt);
  carriers.push_back(fresh.first);
  peer = fresh.second;
  clock.advance(50ms);
  EXPECT_TRUE(session->CarrierAttached());
  EXPECT_EQ(dialled.size(), 2u);
  // The node has sent no payload in a record, so there is nothing to acknowledge even after the
  // resume.
  EXPECT_EQ(next().ack, 0u);
}

TEST_F(SessionResumeTest, RefusedResumeEndsTheSession) {
  establishResumed();
  ASSERT_TRUE(session);
  (void)next();
  session->RecoverCarrier();
  idle();
  EXPECT_FALSE(session->Err()) << "a failed redial is tried again";
  // Unlike the "no carrier yet" error of the first attempt, this one is final: the second dial
  // ends the session.
  refusal = SessionUnavailable.err();
  clock.advance(50ms);
  EXPECT_EQ(dialled.size(), 2u);
  EXPECT_TRUE(session->Err());
  EXPECT_TRUE(session->Done().isDone());
  // A hundred times the wait that led to the second dial, so a retry still scheduled would show.
  clock.advance(5s);
  EXPECT_EQ(dialled.size(), 2u) << "no redial after the refusal";
}

}  // namespace
}  // namespace korvel::core::draxo::testing
