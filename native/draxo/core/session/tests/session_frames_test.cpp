/*
 * Sends single frames from a scripted node into an established session and checks how far the
 * effect reaches: the whole session ends, one flow is reset, or the frame is absorbed. The later
 * tests turn to the sending side and to credit, using node.hold() to stall the carrier so that
 * frames pile up in the queue. The usual order is to establish, open a flow, clear what the node
 * has received, send, run idle and then look at the session, the flow and the node's frames. Reads
 * and writes are started as tasks, and one that is not ready after the runtime went idle counts as
 * blocked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/wire/protocol_error.h"
#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

using FrameHandlingTest = SessionFixture;

// Frames that end the whole session, each sent to a fresh session with one open TCP flow
// (id 1) that has received nothing.
TEST_F(FrameHandlingTest, SessionFatalFrames) {
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    std::optional<Code> code;  // else ErrProtocol
  };
  // Credit frames carry running totals, not increments. The connection starts at 8388608 and a
  // flow at 4194304, so one less than either is a shrinking grant, while 8388609 is one past the
  // largest window. The GoAway case needs two frames because a first one is legal and merely
  // starts draining.
  const std::vector<Case> cases = {
      {"data for an unknown flow", {dataFrame(Type::Data, 7, 10)}, std::nullopt},
      {"open from the node", {makeFrame(Type::OpenTCP, 3, kBoundEndpoint)}, std::nullopt},
      {"hello after the exchange", {makeFrame(Type::Hello, 0)}, std::nullopt},
      {"shrinking connection credit", {counterFrame(Type::ConnectionCredit, 0, 8388607)}, std::nullopt},
      {"connection credit beyond the window", {counterFrame(Type::ConnectionCredit, 0, 8388608 + 1)}, std::nullopt},
      {"shrinking flow credit", {counterFrame(Type::FlowCredit, 1, 4194303)}, std::nullopt},
      {"flow credit beyond the window", {counterFrame(Type::FlowCredit, 1, 8388608 + 1)}, std::nullopt},
      {"second OpenOK", {makeFrame(Type::OpenOK, 1, kBoundEndpoint)}, std::nullopt},
      {"OpenErr of an open flow", {codeFrame(Type::OpenErr, 1, Unreachable)}, std::nullopt},
      {"pong without a ping", {counterFrame(Type::Pong, 0, 1)}, std::nullopt},
      {"second GoAway", {goAwayFrame(Draining, 5000), goAwayFrame(Draining, 5000)}, std::nullopt},
      {"session error", {codeFrame(Type::SessionError, 0, AuthorizationExpired)}, AuthorizationExpired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    time::VirtualClock localClock;
    runtime::Runtime localRt(localClock);
    auto ends = runtime::makePipe(localRt);
    ScriptedNode peer(localRt, ends.second);
    auto outcome = runtime::testing::start(localRt, newSession(localRt, runtime::CancelToken(), ends.first, Options{}));
    localClock.runUntilIdle();
    ASSERT_TRUE(peer.take());
    peer.send(makeFrame(Type::Settings, 0, crypto::asBytes(nodeSelection().marshalJSON())));
    localClock.runUntilIdle();
    ASSERT_TRUE(outcome.ready() && *outcome.value());
    auto s = **outcome.value();
    auto dial = runtime::testing::start(localRt, s->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
    localClock.runUntilIdle();
    // The first flow a session opens has id 1, which is the id the frames in the table refer to.
    peer.send(makeFrame(Type::OpenOK, 1, kBoundEndpoint));
    localClock.runUntilIdle();
    ASSERT_TRUE(dial.ready() && *dial.value());
    auto flow = **dial.value();

    for (const Frame& f : c.frames) peer.send(f);
    localClock.runUntilIdle();
    const runtime::Error failed = s->Err();
    if (c.code) {
      EXPECT_EQ(codeOfError(failed), *c.code) << failed;
    } else {
      EXPECT_TRUE(runtime::is(failed, ErrProtocol())) << failed;
    }
    EXPECT_TRUE(peer.ended()) << "the carrier is aborted";
    // The read starts after the session has ended, and it must return with an error instead of
    // waiting for data. Comparing the messages shows that the flow passes on the session's own
    // error, not a general one.
    auto read = runtime::testing::start(localRt, readText(flow, 10));
    localClock.runUntilIdle();
    ASSERT_TRUE(read.ready());
    EXPECT_EQ(read.value()->result.error.message(), failed.message()) << "flows report the session's error";
  }
}

// Frames that reset only their flow with ProtocolError; the session goes on and gets the
// charge of dropped data back.
TEST_F(FrameHandlingTest, FlowFatalFrames) {
  struct Case {
    const char* name;
    bool udp;
    std::vector<Frame> frames;
  };
  // Every frame here names flow 1, the one flow open at that moment. The fin cases need a legal
  // first FIN, so it is the second frame that breaks the rule.
  const std::vector<Case> cases = {
      {"datagram on a tcp flow", false, {dataFrame(Type::Datagram, 1, 100)}},
      {"data on a udp flow", true, {dataFrame(Type::Data, 1, 100)}},
      {"fin on a udp flow", true, {makeFrame(Type::FIN, 1)}},
      {"repeated fin", false, {makeFrame(Type::FIN, 1), makeFrame(Type::FIN, 1)}},
      {"data after fin", false, {makeFrame(Type::FIN, 1), dataFrame(Type::Data, 1, 10)}},
      {"close before fin", false, {makeFrame(Type::Close, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(establish());
    auto flow = open(c.udp ? "udp" : "tcp");
    ASSERT_TRUE(flow);
    // Clears the frames of the opening, so the next one taken is the answer to the bad frame.
    node.got().clear();
    for (const Frame& f : c.frames) node.send(f);
    idle();
    EXPECT_FALSE(session->Err()) << session->Err();
    auto reset = node.take();
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->Type, Type::Reset);
    EXPECT_EQ(codeFromPayload(reset->Payload.view()), ProtocolError);
    auto read = run(readText(flow, 10));
    ASSERT_TRUE(read.ready());
    EXPECT_EQ(codeOfError(read.value()->result.error), ProtocolError);
    // The session continues: another flow opens.
    EXPECT_TRUE(open());
    // The next case needs a new session, since its frames name flow 1 again.
    freshCarrier();
  }
}

TEST_F(FrameHandlingTest, DataBeyondTheReceiveCreditFailsTheSession) {
  // The stream windows are raised or cut to the same size as the connection window, so a single
  // flow can use up all the credit there is.
  ASSERT_TRUE(establish(Options{}, [](Limits& l) {
    l.ConnectionWindow = 65536;
    l.StreamWindow = 65536;
    l.MaxStreamWindow = 65536;
  }));
  auto flow = open();
  ASSERT_TRUE(flow);
  for (int i = 0; i < 3; ++i) node.send(dataFrame(Type::Data, 1, 16384));
  // Each frame costs its payload plus 16. Three full ones cost 3 * 16400 = 49200, and this one
  // carries 16320 bytes and costs 16336, which brings the sum to exactly 65536.
  node.send(dataFrame(Type::Data, 1, 65536 - 3 * 16400 - 16));
  idle();
  EXPECT_FALSE(session->Err()) << "exactly the window is allowed";
  node.send(dataFrame(Type::Data, 1, 1));
  idle();
  EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol()));
}

TEST_F(FrameHandlingTest, AFullDatagramQueueDropsTheOldest) {
  struct Case {
    const char* name;
    int count;
    std::size_t size;
    std::size_t expectedQueued;
  };
  // Each case reaches one bound alone. 1025 datagrams of 10 bytes are just 10250 bytes but one too
  // many by count; 94 of 1400 bytes are few, but they come to 131600 bytes where 93 come to
  // 130200.
  for (const Case& c : {Case{"count bound", 1025, 10, 1024}, Case{"byte bound", 94, 1400, 93}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(establish());
    auto flow = open("udp");
    ASSERT_TRUE(flow);
    // The fill byte marks the position in the order sent. It wraps at 256, so the mark of 1
    // checked below fits the 258th datagram too; the count of what is left rules that out.
    for (int i = 0; i < c.count; ++i) node.send(dataFrame(Type::Datagram, 1, c.size, static_cast<std::uint8_t>(i)));
    idle();
    EXPECT_FALSE(session->Err()) << session->Err();
    // The oldest went first: the first datagram read is the second one sent.
    auto first = run(flow->ReadDatagram());
    ASSERT_TRUE(first.ready() && *first.value());
    EXPECT_EQ((*first.value())->view()[0], 1);
    std::size_t queued = 1;
    while (true) {
      auto next = run(flow->ReadDatagram());
      // An empty queue leaves the read waiting, and that is how the loop learns that it has seen
      // everything.
      if (!next.ready()) break;
      ++queued;
    }
    EXPECT_EQ(queued, c.expectedQueued);
    freshCarrier();
  }
}

TEST_F(FrameHandlingTest, ALateCloseOfARemovedFlowIsIgnored) {
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  // The node's Reset is answered with a Close and the flow is removed, yet its reader still gets
  // the node's code. The node's own Close can cross that answer on the way, so it has to be
  // tolerated for an id that was once in use.
  node.send(codeFrame(Type::Reset, 1, ConnectionRefused));
  idle();
  auto answer = node.take();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->Type, Type::Close);
  auto read = run(readText(flow, 10));
  EXPECT_EQ(codeOfError(read.value()->result.error), ConnectionRefused);
  node.send(makeFrame(Type::Close, 1));
  idle();
  EXPECT_FALSE(session->Err()) << session->Err();
  // This session has opened flow 1 and no other, so 7 cannot belong to a flow that was removed
  // earlier.
  node.send(makeFrame(Type::Close, 7));
  idle();
  EXPECT_TRUE(runtime::is(session->Err(), ErrProtocol())) << "a Close above the highest id is not late";
}

TEST_F(FrameHandlingTest, GoAwayDrainsThenEndsTheSession) {
  ASSERT_TRUE(establish());
  auto flow = open();
  ASSERT_TRUE(flow);
  node.got().clear();
  // The second value is the time left in milliseconds. New opens are refused from now on, while
  // the open flow is still served at 4900 ms; the session ends once 5001 ms have passed.
  node.send(goAwayFrame(Draining, 5000));
  idle();
  auto refused = run(session->DialContext(runtime::CancelToken(), "tcp", "10.0.0.1:80"));
  ASSERT_TRUE(refused.ready());
  EXPECT_EQ(codeOfError(refused.value()->error()), LimitExceeded);
  // The flow keeps working meanwhile.
  node.send(makeFrame(Type::Data, 1, crypto::asBytes("still here")));
  clock.advance(4900ms);
  auto write = run(writeText(flow, "reply"));
  ASSERT_TRUE(write.ready());
  EXPECT_TRUE(write.value()->ok());
  auto read = run(readText(flow, 100));
  EXPECT_EQ(read.value()->text, "still here");
  EXPECT_FALSE(session->Err());
  clock.advance(101ms);
  EXPECT_EQ(codeOfError(session->Err()), Draining);
  EXPECT_EQ(session->Err().message(), "draxo error 14");
}

TEST_F(FrameHandlingTest, ExtensionFramesAreIgnored) {
  ASSERT_TRUE(establish());
  // The frame names flow 0, so no flow is involved. The open that follows depends on a later
  // answer from the node, so it also shows that the six payload bytes were consumed and the stream
  // is still in step.
  node.send(Frame{Type{9}, kExtensionFlag, 0, PayloadBuffer::copyOf(crypto::asBytes("future"))});
  idle();
  EXPECT_FALSE(session->Err()) << session->Err();
  EXPECT_TRUE(open());
}

// Writers blocked on a full data queue are woken as the session's writer takes frames off.
TEST_F(FrameHandlingTest, WritersWaitForRoomInTheDataQueue) {
  ASSERT_TRUE(establish());
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a && b);
  node.got().clear();
  node.hold();
  // The writer takes what is ready in one batch of about 128 KiB and blocks on writing it;
  // the queue behind it holds 1024 frames, so these writes cannot all be taken.
  constexpr int kWrites = 1300;
  const std::string payload(1000, 'x');
  // The flow and the text are parameters, not captures, because the coroutine outlives this
  // temporary lambda: parameters are kept in the coroutine's frame, while captures would go away
  // with the lambda.
  auto many = run([](std::shared_ptr<Flow> flow, std::string text) -> asio::awaitable<int> {
    int written = 0;
    for (int i = 0; i < kWrites; ++i) {
      runtime::IoResult r = co_await writeText(flow, text);
      if (!r.ok()) break;
      ++written;
    }
    co_return written;
  }(a, payload));
  // The queue is shared by the session's flows, so one byte on an otherwise idle flow has to wait
  // as well.
  auto other = run(writeText(b, "y"));
  EXPECT_FALSE(many.ready());
  EXPECT_FALSE(other.ready()) << "the data queue is full";
  node.resume();
  idle();
  ASSERT_TRUE(many.ready());
  EXPECT_EQ(*many.value(), kWrites);
  ASSERT_TRUE(other.ready());
  EXPECT_TRUE(other.value()->ok());
  // The one extra frame is the write on the second flow. An exact count shows that no blocked
  // write was lost or sent twice.
  EXPECT_EQ(node.takeAll(Type::Data).size(), kWrites + 1u);
}

TEST_F(FrameHandlingTest, EveryPingGetsItsOwnPong) {
  ASSERT_TRUE(establish());
  for (std::uint64_t i = 1; i <= 20; ++i) node.send(counterFrame(Type::Ping, 0, i));
  idle();
  auto pongs = node.takeAll(Type::Pong);
  ASSERT_EQ(pongs.size(), 20u);
  std::vector<std::uint64_t> tokens;
  for (const Frame& f : pongs) tokens.push_back(counterFromPayload(f.Payload.view()));
  // The test does not insist on the order of the pongs. After sorting, a missing, merged or
  // repeated answer would still show up as a wrong value or count.
  std::sort(tokens.begin(), tokens.end());
  for (std::uint64_t i = 1; i <= 20; ++i) EXPECT_EQ(tokens[i - 1], i);
}

TEST_F(FrameHandlingTest, ConsumingAQuarterOfTheWindowGrantsConnectionCredit) {
  ASSERT_TRUE(establish());
  std::vector<std::shared_ptr<Flow>> flows = {open(), open()};
  node.got().clear();
  // 2097152 bytes of charge, a quarter of the connection window: 128 frames of 16368 bytes
  // (16384 with the header), half on each flow, which is a quarter of each flow's window.
  for (int i = 0; i < 128; ++i) node.send(dataFrame(Type::Data, flows[i % 2]->flowId(), 16368));
  idle();
  // One round takes one chunk from each flow. ASSERT_TRUE inside the lambda leaves the lambda, not
  // the test.
  auto drainAll = [&](std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) {
      for (const auto& f : flows) {
        auto chunk = run(f->ReadChunk());
        ASSERT_TRUE(chunk.ready());
      }
    }
  };
  // 63 rounds are 126 frames, or 2064384 bytes of charge: 32768 short of the quarter that triggers
  // a grant.
  drainAll(63);
  idle();
  EXPECT_TRUE(node.takeAll(Type::ConnectionCredit).empty()) << "no grant before a quarter is consumed";
  drainAll(1);
  // The last chunks' charges are released when the readers come back.
  auto more = run(flows[0]->ReadChunk());
  auto more2 = run(flows[1]->ReadChunk());
  idle();
  auto grants = node.takeAll(Type::ConnectionCredit);
  ASSERT_EQ(grants.size(), 1u);
  // The grant is a new running total: the first window plus all that was consumed since.
  EXPECT_EQ(counterFromPayload(grants[0].Payload.view()), 8388608u + 2097152u);
  EXPECT_EQ(node.takeAll(Type::FlowCredit).size(), 2u);
}

TEST_F(FrameHandlingTest, AResetFlowsQueuedDataIsNotWrittenAndItsCreditComesBack) {
  ASSERT_TRUE(establish(Options{}, [](Limits& l) {
    l.ConnectionWindow = 65536;
    l.StreamWindow = 65536;
    l.MaxStreamWindow = 65536;
  }));
  auto flow = open();
  auto other = open();
  ASSERT_TRUE(flow && other);
  node.got().clear();
  node.hold();
  // The node's pending read takes the other flow's first frame and the writer blocks on
  // its second; the three full frames behind it wait in the queue when the flow is reset.
  for (int i = 0; i < 2; ++i) {
    auto ahead = run(writeSize(other, 1000));
    ASSERT_TRUE(ahead.ready());
    // Running idle after each write hands the frames to the writer one at a time. Queued together,
    // both could go out in one batch and the writer would not be blocked where the test needs it.
    idle();
  }
  auto write = run(writeSize(flow, 3 * 16384));
  ASSERT_TRUE(write.ready());
  // The write reports success once its frames are queued, although the stalled node has read none
  // of them.
  EXPECT_EQ(write.value()->bytes, 3u * 16384);
  flow->close();
  idle();
  node.resume();
  idle();
  std::size_t dataFrames = 0;
  for (const Frame& f : node.got()) dataFrames += f.Type == Type::Data;
  EXPECT_EQ(dataFrames, 2u) << "queued frames of the reset flow are dropped";

  // The dropped frames' credit is free again for the other flow.
  auto otherWrite = run(writeSize(other, 16384));
  ASSERT_TRUE(otherWrite.ready());
  EXPECT_EQ(otherWrite.value()->bytes, 16384u);
}

// A carrier whose writes fail once asked to.
class FailingWrites final : public runtime::Conn {
 public:
  explicit FailingWrites(std::shared_ptr<runtime::Conn> inner) : _inner(std::move(inner)) {}
  asio::awaitable<runtime::IoResult> read(std::span<std::byte> buffer) override { return _inner->read(buffer); }
  // A plain function that picks one of two coroutines, so the flag is read when write() is called.
  // A write handed to the inner connection earlier is not affected by a later change of the flag.
  asio::awaitable<runtime::IoResult> write(std::span<const std::byte> data) override {
    if (failing) return failed();
    return _inner->write(data);
  }
  runtime::Error close() override { return _inner->close(); }
  runtime::ConnAddress localAddress() const override { return _inner->localAddress(); }
  runtime::ConnAddress remoteAddress() const override { return _inner->remoteAddress(); }
  runtime::Error setReadDeadline(time::MonoTime at) override { return _inner->setReadDeadline(at); }
  runtime::Error setWriteDeadline(time::MonoTime at) override { return _inner->setWriteDeadline(at); }
  bool failing = false;

 private:
  static asio::awaitable<runtime::IoResult> failed() {
    co_return runtime::IoResult{0, runtime::Error::make(runtime::ErrorKind::reset)};
  }
  std::shared_ptr<runtime::Conn> _inner;
};

TEST_F(FrameHandlingTest, AWriteErrorEndsTheSessionAndFailsTheHalfClose) {
  // The session is set up by hand because the wrapper has to sit between it and the fixture's
  // pipe. Storing the result in the fixture's session lets open() work on it.
  auto carrier = std::make_shared<FailingWrites>(pipe.first);
  auto outcome = runtime::testing::start(rt, newSession(rt, parent.token, carrier, Options{}));
  idle();
  ASSERT_TRUE(node.take());
  node.send(makeFrame(Type::Settings, 0, crypto::asBytes(nodeSelection().marshalJSON())));
  idle();
  ASSERT_TRUE(outcome.ready() && *outcome.value());
  session = **outcome.value();
  auto flow = open();
  ASSERT_TRUE(flow);
  // Set after the flow is open, so the exchange and the open get through and the half-close is
  // what meets the failure. Its caller receives the carrier's reset error itself, and the session
  // ends with the same kind.
  carrier->failing = true;
  auto half = run(closeWrite(flow));
  ASSERT_TRUE(half.ready());
  EXPECT_TRUE(runtime::is(*half.value(), runtime::ErrorKind::reset)) << *half.value();
  EXPECT_TRUE(runtime::is(session->Err(), runtime::ErrorKind::reset));
}

}  // namespace
}  // namespace korvel::core::draxo
