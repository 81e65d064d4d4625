#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "native/draxo/core/session/tests/session_test_support.h"

namespace korvel::core::draxo {
namespace {

using namespace testing;

class FlowTest : public SessionFixture {
 protected:
  std::shared_ptr<Flow> flow;

  void SetUp() override {
    ASSERT_TRUE(establish());
    flow = open();
    ASSERT_TRUE(flow);
    node.got().clear();
  }

  // The payload sizes of the Data frames the node received, taken off the list.
  std::vector<std::size_t> dataSizes() {
    std::vector<std::size_t> sizes;
    for (const Frame& f : node.takeAll(Type::Data)) sizes.push_back(f.Payload.size());
    return sizes;
  }
};

TEST_F(FlowTest, TcpWritesAreCutIntoFramesOfMaxTcpData) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> frames;
  };
  for (const Case& c : {Case{0, {}}, Case{5, {5}}, Case{40000, {16384, 16384, 7232}}}) {
    SCOPED_TRACE(c.size);
    auto write = run(writeSize(flow, c.size));
    ASSERT_TRUE(write.ready());
    EXPECT_TRUE(write.value()->ok());
    EXPECT_EQ(write.value()->bytes, c.size);
    EXPECT_EQ(dataSizes(), c.frames);
  }
}

TEST_F(FlowTest, CreditIsChargedPerFrameWithItsHeader) {
  // 40000 bytes cost 40048 of the flow's 4194304; what is left, 4154256, holds 253 more
  // full frames (16400 each, 4149200) but not a 254th.
  ASSERT_TRUE(run(writeSize(flow, 40000)).value()->ok());
  auto fill = run(writeSize(flow, 253 * 16384));
  ASSERT_TRUE(fill.ready());
  auto blocked = run(writeSize(flow, 16384));
  EXPECT_FALSE(blocked.ready()) << "the flow's window is used up";
  node.send(counterFrame(Type::FlowCredit, flow->flowId(), 4194304 + 16400));
  idle();
  ASSERT_TRUE(blocked.ready());
  EXPECT_EQ(blocked.value()->bytes, 16384u);
}

TEST_F(FlowTest, AWriteBlockedForCreditEndsAtItsDeadline) {
  ASSERT_TRUE(run(writeSize(flow, 255 * 16384)).value()->ok());  // 4182000 of 4194304
  flow->setWriteDeadline(rt.now() + 1s);
  auto blocked = run(writeSize(flow, 2 * 16384));
  ASSERT_TRUE(clock.advanceUntil([&] { return blocked.ready(); }, 2s));
  EXPECT_TRUE(runtime::is(blocked.value()->error, runtime::deadlineError()));
  EXPECT_TRUE(blocked.value()->error.isTimeout());
  EXPECT_EQ(blocked.value()->bytes, 0u);
  // Another attempt fails at once while the deadline stays passed.
  auto again = run(writeSize(flow, 1));
  ASSERT_TRUE(again.ready());
  EXPECT_TRUE(runtime::is(again.value()->error, runtime::deadlineError()));
}

TEST_F(FlowTest, MovingOrClearingTheDeadlineLetsAWaitingWriterGoOn) {
  std::uint64_t round = 0;
  for (bool clear : {false, true}) {
    SCOPED_TRACE(clear ? "cleared" : "moved");
    ++round;
    flow->close();
    idle();
    flow = open();
    ASSERT_TRUE(flow);
    ASSERT_TRUE(run(writeSize(flow, 255 * 16384)).value()->ok());
    node.got().clear();
    flow->setWriteDeadline(rt.now() + 1s);
    auto blocked = run(writeSize(flow, 16384));
    clock.advance(500ms);
    flow->setWriteDeadline(clear ? time::MonoTime{} : rt.now() + 10s);
    clock.advance(1s);
    EXPECT_FALSE(blocked.ready()) << "still waiting for credit";
    node.send(counterFrame(Type::FlowCredit, flow->flowId(), 8388608));
    node.send(counterFrame(Type::ConnectionCredit, 0, 8388608 + round * 65536));
    idle();
    ASSERT_TRUE(blocked.ready());
    EXPECT_TRUE(blocked.value()->ok()) << blocked.value()->error;
  }
}

TEST_F(FlowTest, TcpReadsCopyAndReleaseCreditOnlyWhenAChunkIsUsedUp) {
  node.send(dataFrame(Type::Data, flow->flowId(), 100, 'a'));
  idle();
  auto first = run(readText(flow, 10));
  EXPECT_EQ(first.value()->text, std::string(10, 'a'));
  auto rest = run(readText(flow, 1000));
  EXPECT_EQ(rest.value()->text.size(), 90u);
  clock.advance(600ms);
  EXPECT_TRUE(node.takeAll(Type::FlowCredit).empty()) << "the charge waits until the reader comes back";
  auto waiting = run(readText(flow, 10));
  EXPECT_FALSE(waiting.ready());
  clock.advance(600ms);
  auto grants = node.takeAll(Type::FlowCredit);
  ASSERT_EQ(grants.size(), 1u) << "maintenance grants the 116 bytes at once";
  EXPECT_EQ(counterFromPayload(grants[0].Payload.view()), 4194304u + 116u);
}

TEST_F(FlowTest, UdpReads) {
  flow->close();
  idle();
  flow = open("udp");
  ASSERT_TRUE(flow);
  node.send(dataFrame(Type::Datagram, flow->flowId(), 100, 'x'));
  node.send(dataFrame(Type::Datagram, flow->flowId(), 3, 'y'));
  node.send(dataFrame(Type::Datagram, flow->flowId(), 4, 'z'));
  idle();
  auto cut = run(readText(flow, 10));
  EXPECT_EQ(cut.value()->text, std::string(10, 'x')) << "the rest of the datagram is lost";
  auto next = run(readText(flow, 0));
  ASSERT_TRUE(next.ready());
  EXPECT_EQ(next.value()->result.bytes, 0u) << "an empty buffer consumes one datagram";
  auto whole = run(flow->ReadDatagram());
  ASSERT_TRUE(whole.ready() && *whole.value());
  EXPECT_EQ(textOf((*whole.value())->view()), "zzzz");
  auto wrong = run(flow->ReadChunk());
  EXPECT_EQ(codeOfError(wrong.value()->error()), FeatureUnsupported);
  // An empty write sends one empty datagram; an oversize one sends nothing.
  auto empty = run(writeSize(flow, 0));
  EXPECT_TRUE(empty.value()->ok());
  auto datagrams = node.takeAll(Type::Datagram);
  ASSERT_EQ(datagrams.size(), 1u);
  EXPECT_EQ(datagrams[0].Payload.size(), 0u);
  auto oversize = run(writeSize(flow, 65508));
  EXPECT_EQ(codeOfError(oversize.value()->error), LimitExceeded);
  EXPECT_TRUE(node.takeAll(Type::Datagram).empty());
  auto half = run(closeWrite(flow));
  EXPECT_TRUE(runtime::is(*half.value(), runtime::ErrorKind::closed));
}

TEST_F(FlowTest, ReadDatagramOnATcpFlowIsUnsupported) {
  auto wrong = run(flow->ReadDatagram());
  ASSERT_TRUE(wrong.ready());
  EXPECT_EQ(codeOfError(wrong.value()->error()), FeatureUnsupported);
}

TEST_F(FlowTest, AReadDeadlineEndsAWaitingRead) {
  flow->setReadDeadline(rt.now() + 2s);
  auto read = run(readText(flow, 10));
  clock.advance(1999ms);
  EXPECT_FALSE(read.ready());
  clock.advance(2ms);
  ASSERT_TRUE(read.ready());
  EXPECT_TRUE(read.value()->result.error.isTimeout());
}

TEST_F(FlowTest, CloseWriteSendsOneFin) {
  auto first = run(closeWrite(flow));
  auto second = run(closeWrite(flow));
  EXPECT_FALSE(*first.value());
  EXPECT_FALSE(*second.value());
  EXPECT_EQ(node.takeAll(Type::FIN).size(), 1u);
  auto write = run(writeText(flow, "late"));
  EXPECT_TRUE(runtime::is(write.value()->error, runtime::ErrorKind::closed));
}

TEST_F(FlowTest, CloseWriteWhoseFinIsNotWrittenByItsDeadlineAbortsTheFlow) {
  // The writer is stuck on a frame the node does not read.
  node.hold();
  ASSERT_TRUE(run(writeText(flow, "one")).value()->ok());
  ASSERT_TRUE(run(writeText(flow, "two")).value()->ok());
  flow->setWriteDeadline(rt.now() + 1s);
  auto half = run(closeWrite(flow));
  ASSERT_TRUE(clock.advanceUntil([&] { return half.ready(); }, 2s));
  EXPECT_TRUE(runtime::is(*half.value(), runtime::deadlineError()));
  node.resume();
  idle();
  auto resets = node.takeAll(Type::Reset);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(codeFromPayload(resets[0].Payload.view()), Cancelled);
  EXPECT_TRUE(node.takeAll(Type::FIN).empty()) << "the FIN of the aborted flow is dropped";
}

TEST_F(FlowTest, CloseWriteAfterItsDeadlineChangesNothing) {
  flow->setWriteDeadline(rt.now() - 1s);
  auto half = run(closeWrite(flow));
  EXPECT_TRUE(runtime::is(*half.value(), runtime::deadlineError()));
  flow->setWriteDeadline(time::MonoTime{});
  ASSERT_TRUE(run(writeText(flow, "still open")).value()->ok());
  EXPECT_TRUE(node.takeAll(Type::Reset).empty());
}

TEST_F(FlowTest, CloseAbortsOnceWithNormal) {
  flow->close();
  flow->close();
  idle();
  auto resets = node.takeAll(Type::Reset);
  ASSERT_EQ(resets.size(), 1u);
  EXPECT_EQ(codeFromPayload(resets[0].Payload.view()), Normal);
  auto read = run(readText(flow, 10));
  EXPECT_TRUE(runtime::is(read.value()->result.error, runtime::ErrorKind::closed));
}

TEST_F(FlowTest, APeerFinEndsReadsAfterTheQueuedBytes) {
  node.send(makeFrame(Type::Data, flow->flowId(), crypto::asBytes("tail")));
  node.send(makeFrame(Type::FIN, flow->flowId()));
  idle();
  auto read = run(readToEnd(flow));
  ASSERT_TRUE(read.ready());
  EXPECT_EQ(read.value()->text, "tail");
  EXPECT_TRUE(runtime::is(read.value()->result.error, runtime::ErrorKind::endOfStream));
  EXPECT_TRUE(node.takeAll(Type::Close).empty()) << "no Close before this side's FIN was written";
  // Writing still works after the peer's FIN; the half-close then finishes the flow.
  ASSERT_TRUE(run(writeText(flow, "answer")).value()->ok());
  EXPECT_FALSE(*run(closeWrite(flow)).value());
  EXPECT_EQ(node.takeAll(Type::Close).size(), 1u);
  node.send(makeFrame(Type::Close, flow->flowId()));
  idle();
  EXPECT_FALSE(session->Err()) << session->Err();
}

// An orderly end is CloseWrite and reading to end of stream: the peer gets every byte
// written before it, and the flow ends with Close on both sides.
TEST_F(FlowTest, WriteThenCloseWriteDeliversEveryByte) {
  std::string sent;
  for (int i = 0; i < 5000; ++i) sent += std::to_string(i) + ",";
  auto write = run(writeText(flow, sent));
  ASSERT_TRUE(write.ready());
  ASSERT_TRUE(write.value()->ok());
  auto half = run(closeWrite(flow));
  ASSERT_TRUE(half.ready());
  EXPECT_FALSE(*half.value());
  auto reading = run(readToEnd(flow));
  EXPECT_FALSE(reading.ready());

  std::string received;
  bool finLast = false;
  for (const Frame& f : node.got()) {
    if (f.Type == Type::Data) {
      EXPECT_FALSE(finLast) << "data after FIN";
      received += textOf(f.Payload.view());
    }
    if (f.Type == Type::FIN) finLast = true;
  }
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(finLast);
  node.got().clear();

  node.send(makeFrame(Type::Data, flow->flowId(), crypto::asBytes("bye")));
  node.send(makeFrame(Type::FIN, flow->flowId()));
  idle();
  ASSERT_TRUE(reading.ready());
  EXPECT_EQ(reading.value()->text, "bye");
  EXPECT_TRUE(runtime::is(reading.value()->result.error, runtime::ErrorKind::endOfStream));
  auto closes = node.takeAll(Type::Close);
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_TRUE(node.takeAll(Type::Reset).empty()) << "an orderly end is not an abort";
  node.send(makeFrame(Type::Close, flow->flowId()));
  idle();
  EXPECT_FALSE(session->Err());
}

// A relay that cannot wait half-closes through the connection's HalfCloser: the FIN still
// goes out after every byte written before it, and reading goes on.
TEST_F(FlowTest, HalfCloserQueuesTheFinBehindTheWrittenBytes) {
  auto* closer = flow->as<runtime::HalfCloser>();
  ASSERT_NE(closer, nullptr);
  const std::string sent(100000, 'x');
  auto write = run(writeText(flow, sent));
  ASSERT_TRUE(write.ready());
  ASSERT_TRUE(write.value()->ok());
  EXPECT_FALSE(closer->closeWrite());
  EXPECT_FALSE(closer->closeWrite()) << "a second half-close changes nothing";
  auto reading = run(readToEnd(flow));
  idle();
  std::string received;
  std::size_t fins = 0;
  for (const Frame& f : node.got()) {
    if (f.Type == Type::Data) {
      EXPECT_EQ(fins, 0u) << "data after FIN";
      received += textOf(f.Payload.view());
    }
    if (f.Type == Type::FIN) ++fins;
  }
  EXPECT_EQ(received, sent);
  EXPECT_EQ(fins, 1u);
  EXPECT_FALSE(reading.ready()) << "the other direction stays open";
  node.send(makeFrame(Type::FIN, flow->flowId()));
  idle();
  ASSERT_TRUE(reading.ready());
  EXPECT_TRUE(runtime::is(reading.value()->result.error, runtime::ErrorKind::endOfStream));
}

TEST_F(FlowTest, AGracefulCloseIsBounded) {
  struct Case {
    const char* name;
    bool peerEnds;
  };
  for (const Case& c : {Case{"peer ends", true}, Case{"peer stays silent", false}}) {
    SCOPED_TRACE(c.name);
    flow = open();
    ASSERT_TRUE(flow);
    node.got().clear();
    ASSERT_TRUE(run(writeText(flow, "last words")).value()->ok());
    auto closing = run(flow->CloseGracefully(5s));
    EXPECT_EQ(node.takeAll(Type::FIN).size(), 1u);
    if (c.peerEnds) {
      node.send(makeFrame(Type::Data, flow->flowId(), crypto::asBytes("unread")));
      node.send(makeFrame(Type::FIN, flow->flowId()));
    }
    ASSERT_TRUE(clock.advanceUntil([&] { return closing.ready(); }, 6s));
    EXPECT_EQ(static_cast<bool>(*closing.value()), !c.peerEnds) << *closing.value();
    EXPECT_EQ(node.takeAll(Type::Data).size(), 1u) << "the data went out before the FIN";
    EXPECT_EQ(node.takeAll(Type::Close).size(), c.peerEnds ? 1u : 0u);
    auto resets = node.takeAll(Type::Reset);
    ASSERT_EQ(resets.size(), c.peerEnds ? 0u : 1u);
    if (!c.peerEnds) {
      EXPECT_TRUE(closing.value()->isTimeout());
      EXPECT_EQ(codeFromPayload(resets[0].Payload.view()), Normal);
    }
  }
}

TEST_F(FlowTest, APeerResetEndsTheFlowWithItsCode) {
  node.send(makeFrame(Type::Data, flow->flowId(), crypto::asBytes("dropped")));
  node.send(codeFrame(Type::Reset, flow->flowId(), PolicyDenied));
  idle();
  auto read = run(readText(flow, 10));
  EXPECT_EQ(codeOfError(read.value()->result.error), PolicyDenied);
  auto write = run(writeText(flow, "x"));
  EXPECT_TRUE(runtime::is(write.value()->error, runtime::ErrorKind::closed));
  EXPECT_EQ(node.takeAll(Type::Close).size(), 1u);
  flow->close();
  idle();
  EXPECT_TRUE(node.takeAll(Type::Reset).empty()) << "an ended flow sends no Reset";
}

// The Reset cancels the flow's token before the change is signalled: a reader or writer
// already waiting still ends with the Reset's code, not with a bare closed error.
TEST_F(FlowTest, APeerResetEndsAWaitingReadOrWriteWithItsCode) {
  auto read = run(readText(flow, 10));
  ASSERT_FALSE(read.ready());
  ASSERT_TRUE(run(writeSize(flow, 255 * 16384)).value()->ok());  // 4182000 of 4194304
  auto write = run(writeSize(flow, 16384));
  ASSERT_FALSE(write.ready()) << "waiting for credit";
  node.send(codeFrame(Type::Reset, flow->flowId(), PolicyDenied));
  idle();
  ASSERT_TRUE(read.ready());
  EXPECT_EQ(codeOfError(read.value()->result.error), PolicyDenied) << read.value()->result.error;
  ASSERT_TRUE(write.ready());
  EXPECT_EQ(codeOfError(write.value()->error), PolicyDenied) << write.value()->error;
  EXPECT_EQ(write.value()->bytes, 0u);
}

TEST_F(FlowTest, SessionCreditIsSharedByFlows) {
  freshCarrier();
  ASSERT_TRUE(establish(Options{}, [](Limits& l) {
    l.ConnectionWindow = 65536;
    l.StreamWindow = 65536;
    l.MaxStreamWindow = 65536;
  }));
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(run(writeSize(a, 3 * 16384)).value()->ok());
  auto blocked = run(writeSize(b, 16384));
  EXPECT_FALSE(blocked.ready()) << "the session window is used up";
  node.send(counterFrame(Type::ConnectionCredit, 0, 65536 + 16400));
  idle();
  ASSERT_TRUE(blocked.ready());
  EXPECT_TRUE(blocked.value()->ok());
}

}  // namespace
}  // namespace korvel::core::draxo
