// Resume through the node's broker: a session whose channel is lost is taken up by a
// channel on a new SSH connection, and what the node sent but the client never
// acknowledged arrives on the new channel.

#include "lib/crypto/hex.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include <algorithm>
#include <chrono>

namespace korvel::testing::draxo_node {
namespace {

using draxo::Type;
using namespace std::chrono_literals;

asio::awaitable<runtime::Error> writeBytes(std::shared_ptr<ssh::Channel> channel, crypto::Bytes bytes) {
  co_return co_await draxo::writeAll(*channel, bytes);
}

asio::awaitable<runtime::Error> readBytes(std::shared_ptr<ssh::Channel> channel, std::size_t n,
                                          std::shared_ptr<crypto::Bytes> into) {
  into->resize(n);
  std::size_t done = 0;
  while (done < n) {
    const std::span<std::byte> rest(reinterpret_cast<std::byte*>(into->data() + done), n - done);
    auto got = co_await channel->read(rest);
    if (!got.ok()) co_return got.error;
    done += got.bytes;
  }
  co_return runtime::Error();
}

void putUint(crypto::Bytes& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t getUint(const std::uint8_t* at, int bytes) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
  return value;
}

// The client's end of the record stream, written out by hand: every frame goes in one
// record; records read are unpacked into the frames they carry.
class RecordLink {
 public:
  RecordLink(runtime::Runtime& rt, std::shared_ptr<ssh::Channel> channel) : _rt(rt), _channel(std::move(channel)) {}

  // A new carrier: this side's first record says what arrived and resends what the node
  // has not acknowledged (from its first record).
  void attach(std::shared_ptr<ssh::Channel> channel) {
    _channel = std::move(channel);
    _nodeAck.reset();
  }

  runtime::Error send(const draxo::Frame& frame) {
    crypto::Bytes bytes;
    putUint(bytes, frame.Payload.size(), 4);
    bytes.push_back(static_cast<std::uint8_t>(frame.Type));
    bytes.push_back(frame.Flags);
    bytes.push_back(0);
    bytes.push_back(0);
    putUint(bytes, frame.FlowID, 8);
    const auto payload = frame.Payload.view();
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const std::uint64_t off = _log.size();
    _log.insert(_log.end(), bytes.begin(), bytes.end());
    return writeRecord(off, bytes);
  }

  runtime::Error resend() {
    if (!_nodeAck) return draxo::protocolErrorWith("no record from the node yet");
    if (*_nodeAck > _log.size()) return draxo::protocolErrorWith("the node acknowledged more than was sent");
    const crypto::Bytes rest(_log.begin() + static_cast<std::ptrdiff_t>(*_nodeAck), _log.end());
    return writeRecord(*_nodeAck, rest);
  }

  // Reads records until one arrived on this carrier (so the node's acknowledgement is known).
  runtime::Error awaitFirstRecord() {
    while (!_nodeAck) {
      if (auto err = readRecord()) return err;
    }
    return {};
  }

  runtime::Result<draxo::Frame> receiveSkippingCredit() {
    for (;;) {
      while (_inbound.size() < draxo::HeaderSize ||
             _inbound.size() < draxo::HeaderSize + getUint(_inbound.data(), 4)) {
        if (auto err = readRecord()) return err;
      }
      const std::size_t length = getUint(_inbound.data(), 4);
      draxo::Frame frame;
      frame.Type = static_cast<Type>(_inbound[4]);
      frame.Flags = _inbound[5];
      frame.FlowID = getUint(_inbound.data() + 8, 8);
      frame.Payload = draxo::PayloadBuffer::copyOf(crypto::ByteView(_inbound).subspan(draxo::HeaderSize, length));
      _inbound.erase(_inbound.begin(), _inbound.begin() + static_cast<std::ptrdiff_t>(draxo::HeaderSize + length));
      if (frame.Type != Type::ConnectionCredit && frame.Type != Type::FlowCredit) return frame;
    }
  }

 private:
  runtime::Error writeRecord(std::uint64_t off, const crypto::Bytes& payload) {
    crypto::Bytes record;
    putUint(record, off, 8);
    putUint(record, _received, 8);
    putUint(record, payload.size(), 4);
    record.insert(record.end(), payload.begin(), payload.end());
    return runtime::runBlocking(_rt, writeBytes(_channel, std::move(record)));
  }

  runtime::Error readRecord() {
    _channel->setReadDeadline(_rt.now() + kWireWait);
    auto header = std::make_shared<crypto::Bytes>();
    if (auto err = runtime::runBlocking(_rt, readBytes(_channel, 20, header))) return err;
    const std::uint64_t off = getUint(header->data(), 8);
    _nodeAck = getUint(header->data() + 8, 8);
    const std::size_t length = getUint(header->data() + 16, 4);
    auto payload = std::make_shared<crypto::Bytes>();
    if (auto err = runtime::runBlocking(_rt, readBytes(_channel, length, payload))) return err;
    if (length > 0 && off > _received) return draxo::protocolErrorWith("a gap in the node's records");
    if (off + length > _received) {
      _inbound.insert(_inbound.end(), payload->begin() + static_cast<std::ptrdiff_t>(_received - off), payload->end());
      _received = off + length;
    }
    return {};
  }

  runtime::Runtime& _rt;
  std::shared_ptr<ssh::Channel> _channel;
  crypto::Bytes _log;  // everything this side sent (a test keeps it all)
  std::uint64_t _received = 0;
  std::optional<std::uint64_t> _nodeAck;
  crypto::Bytes _inbound;
};

class DraxoNodeResumeTest : public DraxoNodeTest {
 protected:
  void SetUp() override {
    std::string whyNot;
    peer = DraxoNodePeer::start(NodeSettings{}, whyNot, {}, true);
    if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
  }
};

TEST_F(DraxoNodeResumeTest, ALostChannelIsResumedOnANewConnectionWithNothingLost) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  auto offer = draxo::DefaultLimits();
  offer.Features.push_back("carrier-resume-v1");
  auto first = openLink();
  ASSERT_TRUE(first);
  auto selection = first->establish(offer);
  ASSERT_TRUE(selection) << selection.error();
  ASSERT_TRUE(draxo::contains(selection->Features, "carrier-resume-v1"));

  RecordLink records(rt, first->channel());
  draxo::Endpoint destination;
  destination.Host = "127.0.0.1";
  destination.Port = echo.port();
  ASSERT_FALSE(records.send(makeFrame(Type::OpenTCP, 1, endpointBytes(destination))));
  auto opened = records.receiveSkippingCredit();
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->Type, Type::OpenOK);
  const auto hello = pattern(100, 1);
  ASSERT_FALSE(records.send(makeFrame(Type::Data, 1, hello)));
  auto echoed = records.receiveSkippingCredit();
  ASSERT_TRUE(echoed) << echoed.error();
  ASSERT_EQ(echoed->Type, Type::Data);

  // Data whose echo this side never reads on the first channel.
  const auto lost = pattern(5000, 2);
  ASSERT_FALSE(records.send(makeFrame(Type::Data, 1, lost)));
  std::this_thread::sleep_for(300ms);

  auto resumeHello = *selection;
  resumeHello.ResumeID = selection->SessionID;
  resumeHello.SessionID.clear();
  resumeHello.UDPIdleMS = 0;
  resumeHello.IdlePingMS = 0;
  resumeHello.RequiredFeatures = {"carrier-resume-v1"};
  auto second = openLink();
  ASSERT_TRUE(second);
  ASSERT_FALSE(second->send(makeFrame(Type::Hello, 0, crypto::asBytes(resumeHello.marshalJSON()))));
  auto answer = second->receive(false);
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ(answer->Type, Type::Settings);
  auto resumed = draxo::parseLimits(answer->Payload.view());
  ASSERT_TRUE(resumed) << resumed.error();
  EXPECT_EQ(resumed->SessionID, selection->SessionID);
  EXPECT_FALSE(draxo::validateSelected(resumeHello, *resumed));
  // The first connection dies only now: the broker placed the second channel while the
  // first was still live, so on another of its threads than the session's (when it has
  // more than one), and the resume moves the session's carrier across threads.
  clients.front()->abort();
  ASSERT_FALSE(second->send(makeFrame(Type::Ready, 0, *crypto::hexDecode(selection->SessionID))));

  records.attach(second->channel());
  ASSERT_FALSE(records.awaitFirstRecord());
  ASSERT_FALSE(records.resend());
  crypto::Bytes got;
  while (got.size() < lost.size()) {
    auto frame = records.receiveSkippingCredit();
    ASSERT_TRUE(frame) << frame.error();
    ASSERT_EQ(frame->Type, Type::Data);
    const auto bytes = frame->Payload.view();
    got.insert(got.end(), bytes.begin(), bytes.end());
  }
  EXPECT_TRUE(got == lost);
  ASSERT_FALSE(records.send(counterFrame(Type::Ping, 0, 77)));
  auto pong = records.receiveSkippingCredit();
  ASSERT_TRUE(pong) << pong.error();
  EXPECT_EQ(pong->Type, Type::Pong);
  EXPECT_EQ(counterOf(*pong), 77u);

  // A session the node does not keep cannot be resumed.
  auto unknown = resumeHello;
  unknown.ResumeID = std::string(32, '0');
  auto third = openLink();
  ASSERT_TRUE(third);
  auto refused = third->establish(unknown);
  ASSERT_FALSE(refused);
  EXPECT_EQ(draxo::codeOf(refused.error()), draxo::SessionUnavailable);
}

}  // namespace
}  // namespace korvel::testing::draxo_node
