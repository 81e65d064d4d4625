// The protocol 2 node's flows, in process with a scripted client over in-memory carriers,
// to loopback destinations: TCP flows to an echo listener with their bytes checked both
// ways over two carriers, datagram echo (UDP and ICMP), refused opens, and the stream and
// datagram faults (stall, reorder, duplicate). The destinations are real sockets, so these
// run on real time; every wait is bounded.

#include "lib/crypto/big_endian.h"
#include "lib/netstack/checksum/checksum.h"
#include "lib/time/system_clock.h"
#include "testing/draxo_node/tests/node2_client.h"
#include "testing/draxo_node/tests/node_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::testing::draxo_node {
namespace {

using draxo2::ctrlType;
using draxo2::frameType;
using runtime::Error;

core::draxo::Endpoint loopback(std::uint16_t port) {
  core::draxo::Endpoint ep;
  ep.Host = "127.0.0.1";
  ep.Port = port;
  return ep;
}

std::uint16_t codeIn(const draxo2::ctrlMsg& m) {
  return m.payload.size() < 2 ? 0 : crypto::loadBe16(m.payload.data());
}

crypto::Bytes datagram(std::uint32_t assoc, std::uint32_t seq, crypto::ByteView payload) {
  crypto::Bytes frame;
  draxo2::append3(frame, frameType::fDgram, assoc, seq, 1, payload);
  // The body alone: the client's send() adds the header.
  return crypto::Bytes(frame.begin() + draxo2::headerSize, frame.end());
}

// An ICMPv4 echo message (8: request, 0: reply) with its checksum.
crypto::Bytes icmpEcho(std::uint8_t type) {
  crypto::Bytes m{type, 0, 0, 0, 0x12, 0x34, 0, 1, 'p', 'i', 'n', 'g'};
  crypto::storeBe16(m.data() + 2, netstack::internetChecksum(std::as_bytes(std::span(m))));
  return m;
}

// A loopback listener whose accept queue is full and never drained: a new connect to it
// stays in its handshake (the kernel drops the SYN and the connect retries after a second).
class FullListener {
 public:
  FullListener() {
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(_fd, 0) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    _port = ntohs(addr.sin_port);
    for (int i = 0; i < 4; ++i) {
      const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      if (filler < 0) continue;
      (void)::connect(filler, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
      _fillers.push_back(filler);
    }
  }
  ~FullListener() {
    for (int filler : _fillers) ::close(filler);
    if (_fd >= 0) ::close(_fd);
  }
  std::uint16_t port() const { return _port; }

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
  std::vector<int> _fillers;
};

// Writes `n` bytes to the first connection it accepts on 127.0.0.1, then closes it.
class TcpSender {
 public:
  explicit TcpSender(std::size_t n) {
    _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(_fd, 1) != 0 ||
        ::getsockname(_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      return;
    }
    _port = ntohs(addr.sin_port);
    _thread = std::thread([this, n] {
      const int conn = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) return;
      const crypto::Bytes data = pattern(n, 5);
      for (std::size_t done = 0; done < n;) {
        const ssize_t wrote = ::write(conn, data.data() + done, n - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
      }
      ::close(conn);
    });
  }
  ~TcpSender() {
    if (_fd >= 0) ::shutdown(_fd, SHUT_RDWR);
    if (_thread.joinable()) _thread.join();
    if (_fd >= 0) ::close(_fd);
  }
  std::uint16_t port() const { return _port; }

 private:
  int _fd = -1;
  std::uint16_t _port = 0;
  std::thread _thread;
};

// TCP_NODELAY of this process's socket from 127.0.0.1:`local` to 127.0.0.1:`peer` (the node
// runs in this process); nullopt when there is none.
std::optional<bool> noDelayOf(std::uint16_t local, std::uint16_t peer) {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return std::nullopt;
  std::optional<bool> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int fd = std::atoi(entry->d_name);
    sockaddr_in mine{}, theirs{};
    socklen_t mineLength = sizeof mine, theirsLength = sizeof theirs;
    int noDelay = 0;
    socklen_t length = sizeof noDelay;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mineLength) == 0 && mine.sin_family == AF_INET &&
        ::getpeername(fd, reinterpret_cast<sockaddr*>(&theirs), &theirsLength) == 0 &&
        ntohs(mine.sin_port) == local && ntohs(theirs.sin_port) == peer &&
        ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length) == 0) {
      found = noDelay != 0;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

class Node2FlowsTest : public ::testing::Test {
 protected:
  void start(NodeSettings settings = {}) {
    client = std::make_unique<Node2Client>(rt, std::move(settings));
    ASSERT_FALSE(client->establish(2));
  }
  void TearDown() override { client.reset(); }

  runtime::Runtime rt{time::SystemClock::instance(), runtime::Runtime::Options{.threads = 1}};
  std::unique_ptr<Node2Client> client;
};

TEST_F(Node2FlowsTest, TcpFlowBytesGoBothWaysOverTwoCarriers) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  start();
  std::uint32_t flow = 0;
  auto opened = client->open(ctrlType::cOpenTCP, loopback(echo.port()), &flow);
  ASSERT_TRUE(opened) << opened.error();
  ASSERT_EQ(opened->t, ctrlType::cOpenOK);
  EXPECT_EQ(flow, 1u);
  auto bound = core::draxo::DecodeEndpoint(opened->payload);
  ASSERT_TRUE(bound) << bound.error();
  EXPECT_EQ(bound->Host, "127.0.0.1");

  // More than the initial credit of 64 KiB: the node's grants let the rest through.
  const crypto::Bytes data = pattern(300000, 7);
  ASSERT_FALSE(client->sendStream(flow, data, {0, 1}));
  auto back = client->receiveStream(flow, data.size());
  ASSERT_TRUE(back) << back.error();
  // Whole and in order, though its chunks came in over both carriers (which carriers the echo
  // comes back on follows the client's last one and depends on timing).
  EXPECT_TRUE(*back == data);

  // The client's end mark reaches the echo listener, whose end comes back as the node's.
  ASSERT_FALSE(client->sendFin(1, flow));
  auto rest = client->receiveStream(flow, 0);
  ASSERT_TRUE(rest) << rest.error();
  EXPECT_TRUE(rest->empty());
  ASSERT_TRUE(client->in(flow).fin);
  EXPECT_EQ(*client->in(flow).fin, client->in(flow).next - 1);
}

// The node's connection to a TCP destination sends small writes at once (Nagle's algorithm
// off): a request that comes in two chunks must not wait for the destination's delayed
// acknowledgement of the first.
TEST_F(Node2FlowsTest, TheSocketToATcpDestinationSendsSmallWritesAtOnce) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  start();
  std::uint32_t flow = 0;
  auto opened = client->open(ctrlType::cOpenTCP, loopback(echo.port()), &flow);
  ASSERT_TRUE(opened && opened->t == ctrlType::cOpenOK);
  auto bound = core::draxo::DecodeEndpoint(opened->payload);
  ASSERT_TRUE(bound) << bound.error();
  const std::optional<bool> noDelay = noDelayOf(bound->Port, echo.port());
  ASSERT_TRUE(noDelay.has_value()) << "no socket 127.0.0.1:" << bound->Port << " -> " << echo.port();
  EXPECT_TRUE(*noDelay);
}

// Every chunk is acknowledged on the carrier it came on, the last of a gap with the range
// held above it.
TEST_F(Node2FlowsTest, DataIsAcknowledgedOnItsCarrierWithTheRangesHeld) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  start();
  std::uint32_t flow = 0;
  auto opened = client->open(ctrlType::cOpenTCP, loopback(echo.port()), &flow);
  ASSERT_TRUE(opened && opened->t == ctrlType::cOpenOK);
  // Whole chunks: from the first on the stream's credit is wide open, so the echo's reads
  // ask for no acknowledgement of their own between the steps.
  const crypto::Bytes piece = pattern(draxo2::MaxChunk, 3);
  struct Step {
    std::size_t carrier;
    std::uint32_t seq;
    std::uint32_t cum;
    std::vector<draxo2::sackRange> sack;
  };
  for (const Step& s : {Step{1, 1, 0, {{1, 2}}}, Step{0, 3, 0, {{1, 2}, {3, 4}}}, Step{1, 0, 2, {{3, 4}}},
                        Step{0, 2, 4, {}}}) {
    SCOPED_TRACE(s.seq);
    ASSERT_FALSE(client->sendChunk(s.carrier, flow, s.seq, piece));
    auto ack = client->next([flow](const Frame2& f) { return f.type == frameType::fAck2 && field(f, 0) == flow; });
    ASSERT_TRUE(ack) << ack.error();
    EXPECT_EQ(ack->carrier, s.carrier);
    auto a = draxo2::parseAckFrame(ack->type, ack->body);
    ASSERT_TRUE(a) << a.error();
    EXPECT_EQ(a->cum, s.cum);
    EXPECT_EQ(a->sack, s.sack);
  }
  auto back = client->receiveStream(flow, 4 * piece.size());
  ASSERT_TRUE(back) << back.error();
}

TEST_F(Node2FlowsTest, DatagramsAreEchoed) {
  UdpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  core::draxo::Endpoint icmp;
  icmp.ICMPEcho = true;
  icmp.Host = "127.0.0.1";
  icmp.Port = 1;  // the port every ICMP echo endpoint has
  struct Case {
    const char* name;
    core::draxo::Endpoint to;
    crypto::Bytes payload;
    crypto::Bytes want;
  };
  for (const Case& c : {Case{"udp", loopback(echo.port()), pattern(1200, 5), pattern(1200, 5)},
                        Case{"icmp echo", icmp, icmpEcho(8), icmpEcho(0)}}) {
    SCOPED_TRACE(c.name);
    start();
    std::uint32_t assoc = 0;
    auto opened = client->open(ctrlType::cOpenUDP, c.to, &assoc);
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_EQ(opened->t, ctrlType::cOpenOK);
    ASSERT_FALSE(client->send(1, frameType::fDgram, datagram(assoc, 0, c.payload)));
    auto back = client->next([](const Frame2& f) { return f.type == frameType::fDgram; });
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(field(*back, 0), assoc);
    EXPECT_EQ(field(*back, 1), 0u);
    EXPECT_EQ(field(*back, 2), 1u);  // the session's generation
    const crypto::ByteView payload = crypto::ByteView(back->body).subspan(draxo2::dgramFields);
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), c.want.begin(), c.want.end()));
  }
}

TEST_F(Node2FlowsTest, OpensTheNodeRefuses) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  core::draxo::Endpoint routed = loopback(echo.port());
  routed.ExitHint = "12";
  core::draxo::Endpoint dns;
  dns.DNSService = true;
  dns.Port = 53;
  struct Case {
    const char* name;
    std::uint16_t refuseOpens;
    std::vector<std::string> features;
    ctrlType t;
    core::draxo::Endpoint to;
    std::uint16_t want;
  };
  const std::vector<std::string> all{"m4", "dgram-dup", "resume", "credit"};
  const Case cases[] = {
      {"the settings refuse opens", 9, all, ctrlType::cOpenTCP, loopback(echo.port()), 9},
      {"nothing listens", 0, all, ctrlType::cOpenTCP, loopback(closedTcpPort()), 9},
      {"an exit hint", 0, all, ctrlType::cOpenTCP, routed, 3},
      {"no resolver for the DNS service", 0, all, ctrlType::cOpenUDP, dns, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NodeSettings settings;
    settings.refuseOpensCode = c.refuseOpens;
    settings.draxo2Features = c.features;
    start(settings);
    auto answer = client->open(c.t, c.to);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(answer->t, ctrlType::cOpenErr);
    EXPECT_EQ(codeIn(*answer), c.want);
  }
}

// A stalled stream's chunks are acknowledged but never read: nothing reaches its
// destination and the room it is offered shrinks by what it holds; the other streams go on.
TEST_F(Node2FlowsTest, AStalledStreamIsAcknowledgedButNeverRead) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  NodeSettings settings;
  settings.draxo2StallStream = 3;
  start(settings);
  std::uint32_t first = 0;
  std::uint32_t stalled = 0;
  ASSERT_TRUE(client->open(ctrlType::cOpenTCP, loopback(echo.port()), &first));
  ASSERT_TRUE(client->open(ctrlType::cOpenTCP, loopback(echo.port()), &stalled));
  ASSERT_EQ(stalled, 3u);
  ASSERT_FALSE(client->sendChunk(0, stalled, 0, pattern(500, 1)));
  auto ack = client->next([stalled](const Frame2& f) {
    return (f.type == frameType::fAck2 || f.type == frameType::fAck) && field(f, 0) == stalled;
  });
  ASSERT_TRUE(ack) << ack.error();
  EXPECT_EQ(field(*ack, 1), 1u);  // received: the next one expected is 1
  ASSERT_FALSE(client->sendChunk(0, first, 0, pattern(500, 2)));
  auto echoed = client->receiveStream(first, 500);
  ASSERT_TRUE(echoed) << echoed.error();
  EXPECT_TRUE(client->in(stalled).order.empty());
}

TEST_F(Node2FlowsTest, ReorderedChunksStillMakeTheStream) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  NodeSettings settings;
  settings.draxo2ReorderChunks = true;
  start(settings);
  std::uint32_t flow = 0;
  ASSERT_TRUE(client->open(ctrlType::cOpenTCP, loopback(echo.port()), &flow));
  const crypto::Bytes data = pattern(200000, 9);
  ASSERT_FALSE(client->sendStream(flow, data, {0, 1}));
  auto back = client->receiveStream(flow, data.size());
  ASSERT_TRUE(back) << back.error();
  EXPECT_TRUE(*back == data);
  const auto& order = client->in(flow).order;
  EXPECT_FALSE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(Node2FlowsTest, DuplicatedDatagramsComeOnBothCarriers) {
  UdpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  NodeSettings settings;
  settings.draxo2DuplicateDatagrams = true;
  start(settings);
  std::uint32_t assoc = 0;
  auto opened = client->open(ctrlType::cOpenUDP, loopback(echo.port()), &assoc);
  ASSERT_TRUE(opened && opened->t == ctrlType::cOpenOK);
  const crypto::Bytes payload = pattern(100, 4);
  ASSERT_FALSE(client->send(0, frameType::fDgram, datagram(assoc, 0, payload)));
  std::set<std::size_t> carriers;
  for (int copy = 0; copy < 2; ++copy) {
    auto back = client->next([](const Frame2& f) { return f.type == frameType::fDgram; });
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(field(*back, 1), 0u);
    carriers.insert(back->carrier);
  }
  EXPECT_EQ(carriers, (std::set<std::size_t>{0, 1}));
  // The client's own copies reach the destination once: a second copy of datagram 0 on
  // the other carrier is dropped, so only datagram 1 comes back (twice).
  ASSERT_FALSE(client->send(1, frameType::fDgram, datagram(assoc, 0, payload)));
  ASSERT_FALSE(client->send(1, frameType::fDgram, datagram(assoc, 1, payload)));
  auto next = client->next([](const Frame2& f) { return f.type == frameType::fDgram; });
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(field(*next, 1), 1u);
}

}  // namespace
// Every credit acknowledgement carries the session edge, the control stream's too. Here the
// data stream's acknowledgements keep it where it began, so only the control stream's can
// let the node send past the session's first credit.
TEST_F(Node2FlowsTest, TheControlStreamsAcknowledgementMovesTheSessionEdge) {
  start();
  const std::uint64_t window = client->sessionSettings().ConnectionWindow;
  const std::uint64_t reserve = std::min<std::uint64_t>(std::clamp<std::uint64_t>(window / 8, 65536, 262144), window / 2);
  const std::uint64_t budget = window - reserve;
  const std::uint64_t total = budget + 65536;
  TcpSender server(total);
  ASSERT_NE(server.port(), 0);
  std::uint32_t flow = 0;
  auto opened = client->open(ctrlType::cOpenTCP, loopback(server.port()), &flow);
  ASSERT_TRUE(opened && opened->t == ctrlType::cOpenOK);

  draxo2::ackFrame ctrl;
  ctrl.stream = 0;
  ctrl.cum = client->in(0).next;
  ctrl.credit = true;
  ctrl.edge = static_cast<std::uint32_t>(client->in(0).data.size() + reserve);
  ctrl.sedge = static_cast<std::uint32_t>(budget + total);
  ASSERT_FALSE(client->send(0, frameType::fAck2, draxo2::encodeAck2(ctrl)));

  std::set<std::uint32_t> seen;
  std::uint64_t got = 0;
  std::uint32_t cum = 0;
  while (got < total) {
    auto chunk = client->next(
        [flow](const Frame2& f) { return f.type == frameType::fChunk && field(f, 0) == flow; }, std::chrono::seconds(2));
    ASSERT_TRUE(chunk) << "after " << got << " bytes of a first session credit of " << budget;
    if (seen.insert(field(*chunk, 1)).second) got += chunk->body.size() - draxo2::chunkFields;
    while (seen.contains(cum)) ++cum;
    draxo2::ackFrame a;
    a.stream = flow;
    a.cum = cum;
    a.credit = true;
    a.edge = static_cast<std::uint32_t>(got + window);
    a.sedge = static_cast<std::uint32_t>(budget);
    ASSERT_FALSE(client->send(chunk->carrier, frameType::fAck2, draxo2::encodeAck2(a)));
  }
  EXPECT_EQ(got, total);
}

// The node sends a stream's chunks on the carrier the client's data of that stream came on,
// so they arrive in order over one path; a stream that turns bulk (a quarter megabyte sent)
// gets a home of its own: two at once get two, and with four carriers neither is the first.
TEST_F(Node2FlowsTest, ChunksFollowTheClientsCarrierAndBulkStreamsGetHomesOfTheirOwn) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  client = std::make_unique<Node2Client>(rt, NodeSettings{});
  ASSERT_FALSE(client->establish(4));
  constexpr std::size_t kSmall = 100000;
  constexpr std::size_t kBulk = 700000;
  std::uint32_t small = 0, first = 0, second = 0;
  ASSERT_TRUE(client->open(ctrlType::cOpenTCP, loopback(echo.port()), &small));
  ASSERT_TRUE(client->open(ctrlType::cOpenTCP, loopback(echo.port()), &first));
  ASSERT_TRUE(client->open(ctrlType::cOpenTCP, loopback(echo.port()), &second));

  ASSERT_FALSE(client->sendStream(small, pattern(kSmall, 1), {2}));
  auto back = client->receiveStream(small, kSmall);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(client->in(small).carriers, (std::set<std::size_t>{2}));

  ASSERT_FALSE(client->sendStream(first, pattern(kBulk, 2), {2}));
  ASSERT_FALSE(client->sendStream(second, pattern(kBulk, 3), {2}));
  for (std::uint32_t flow : {first, second}) ASSERT_TRUE(client->receiveStream(flow, kBulk)) << "flow " << flow;
  // The first bulk stream's home is the carrier it already used; the second's is another,
  // and not the first carrier either.
  EXPECT_EQ(client->in(first).carriers, (std::set<std::size_t>{2}));
  const auto& other = client->in(second).carriers;
  ASSERT_EQ(other.size(), 2u);
  EXPECT_TRUE(other.contains(2));
  EXPECT_FALSE(other.contains(0));
}

TEST_F(Node2FlowsTest, OpensAreDialledConcurrently) {
  // The first open's dial hangs in its handshake for as long as the listener stays full;
  // the second, sent after it, is answered all the same.
  FullListener slow;
  ASSERT_NE(slow.port(), 0);
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  start();
  auto first = loopback(slow.port()).MarshalBinary();
  auto second = loopback(echo.port()).MarshalBinary();
  ASSERT_TRUE(first && second);
  ASSERT_FALSE(client->sendCtrl(0, ctrlType::cOpenTCP, 1, *first));
  ASSERT_FALSE(client->sendCtrl(1, ctrlType::cOpenTCP, 3, *second));
  auto answer = client->nextCtrl();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(answer->flow, 3u);
  EXPECT_EQ(answer->t, ctrlType::cOpenOK);
}

// The credit the node grants follows the reader: a stream that has not yet received 16 KiB
// gets no more than the initial 64 KiB ahead of what reached its destination, and streams
// receiving at once share the session's receive budget instead of each getting a whole
// stream window.
TEST_F(Node2FlowsTest, GrantsFollowTheReaderAndShareTheReceiveBudget) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  start();
  const std::uint64_t window = client->sessionSettings().ConnectionWindow;
  const std::uint64_t reserve = std::min<std::uint64_t>(std::clamp<std::uint64_t>(window / 8, 65536, 262144), window / 2);
  const std::uint64_t budget = window - reserve;
  // More streams than the budget has whole stream windows for.
  const std::uint64_t count = budget / client->sessionSettings().StreamWindow + 2;

  auto ackOf = [&](std::uint32_t flow) -> std::optional<draxo2::ackFrame> {
    auto ack = client->next([flow](const Frame2& f) { return f.type == frameType::fAck2 && field(f, 0) == flow; });
    if (!ack) return std::nullopt;
    auto a = draxo2::parseAckFrame(ack->type, ack->body);
    if (!a) return std::nullopt;
    return *a;
  };
  std::vector<std::uint32_t> flows;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint32_t flow = 0;
    auto opened = client->open(ctrlType::cOpenTCP, loopback(echo.port()), &flow);
    ASSERT_TRUE(opened && opened->t == ctrlType::cOpenOK);
    flows.push_back(flow);
  }

  // A first small chunk: the grant stays at the initial window past what was taken.
  const crypto::Bytes small = pattern(1000, 7);
  ASSERT_FALSE(client->sendChunk(0, flows[0], 0, small));
  auto first = ackOf(flows[0]);
  ASSERT_TRUE(first);
  EXPECT_LE(first->edge, 65536u + small.size());

  // Whole chunks on all of them: the credit outstanding on them together stays within the budget.
  const crypto::Bytes piece = pattern(draxo2::MaxChunk, 9);
  std::map<std::uint32_t, std::uint64_t> sent{{flows[0], small.size()}};
  std::map<std::uint32_t, std::uint32_t> seq{{flows[0], 1}};
  std::map<std::uint32_t, std::uint64_t> edge;
  for (int round = 0; round < 3; ++round) {
    for (std::uint32_t flow : flows) {
      ASSERT_FALSE(client->sendChunk(0, flow, seq[flow]++, piece));
      sent[flow] += piece.size();
      auto a = ackOf(flow);
      ASSERT_TRUE(a);
      edge[flow] = std::max<std::uint64_t>(edge[flow], a->edge);
    }
    std::uint64_t outstanding = 0;
    for (std::uint32_t flow : flows) outstanding += edge[flow] - std::min(edge[flow], sent[flow]);
    EXPECT_LE(outstanding, budget) << "round " << round;
  }
}

// Bytes a final count settles for a stream already removed move the session edge without
// any stream traffic: the node tells the client in an acknowledgement of the control stream.
TEST_F(Node2FlowsTest, AFinalCountThatSettlesBytesIsAnsweredWithTheMovedSessionEdge) {
  TcpEchoServer echo;
  ASSERT_TRUE(echo.ok());
  start();
  const std::uint64_t window = client->sessionSettings().ConnectionWindow;
  const std::uint64_t reserve = std::min<std::uint64_t>(std::clamp<std::uint64_t>(window / 8, 65536, 262144), window / 2);
  const std::uint64_t budget = window - reserve;
  std::uint32_t flow = 0;
  auto opened = client->open(ctrlType::cOpenTCP, loopback(echo.port()), &flow);
  ASSERT_TRUE(opened && opened->t == ctrlType::cOpenOK);
  const crypto::Bytes piece = pattern(1000, 4);
  ASSERT_FALSE(client->sendChunk(0, flow, 0, piece));
  ASSERT_TRUE(client->next([flow](const Frame2& f) { return f.type == frameType::fAck2 && field(f, 0) == flow; }));

  // The client resets the flow with more sent than arrived, then gives its final count.
  ASSERT_FALSE(client->sendCtrl(0, ctrlType::cReset, flow, crypto::Bytes(2)));
  const std::uint64_t unseen = 30000;
  crypto::Bytes count(8);
  crypto::storeBe64(count.data(), piece.size() + unseen);
  ASSERT_FALSE(client->sendCtrl(0, ctrlType::cFinal, flow, count));

  const auto moved = static_cast<std::uint32_t>(budget + piece.size() + unseen);
  auto ack = client->next(
      [moved](const Frame2& f) {
        if (f.type != frameType::fAck2 || field(f, 0) != 0) return false;
        auto a = draxo2::parseAckFrame(f.type, f.body);
        return a && a->sedge == moved;
      },
      std::chrono::seconds(2));
  EXPECT_TRUE(ack) << "no acknowledgement of the control stream with the session edge at " << moved;
}

// The node reads a destination ahead of the client's acknowledgements as far as the
// stream's window (and the client's credit) allows, not a fixed megabyte.
TEST_F(Node2FlowsTest, TheNodeSendsAsFarAheadAsTheStreamWindowAllows) {
  constexpr std::uint64_t kWindow = 4 << 20;
  constexpr std::uint64_t kWant = 2 << 20;
  client = std::make_unique<Node2Client>(rt, NodeSettings{});
  draxo2::hello h = helloFor(0);
  h.StreamWindow = kWindow;
  h.ConnectionWindow = 2 * kWindow;
  auto chosen = client->dial(h);
  ASSERT_TRUE(chosen) << chosen.error();
  ASSERT_EQ(chosen->StreamWindow, kWindow);
  ASSERT_FALSE(client->announce());
  TcpSender server(kWant + (1 << 20));
  ASSERT_NE(server.port(), 0);
  std::uint32_t flow = 0;
  auto opened = client->open(ctrlType::cOpenTCP, loopback(server.port()), &flow);
  ASSERT_TRUE(opened && opened->t == ctrlType::cOpenOK);

  // Credit for all of it, and never an acknowledgement of a chunk.
  draxo2::ackFrame credit;
  credit.stream = flow;
  credit.cum = 0;
  credit.credit = true;
  credit.edge = static_cast<std::uint32_t>(2 * kWindow);
  credit.sedge = static_cast<std::uint32_t>(4 * kWindow);
  ASSERT_FALSE(client->send(0, frameType::fAck2, draxo2::encodeAck2(credit)));

  std::set<std::uint32_t> seen;
  std::uint64_t got = 0;
  while (got < kWant) {
    auto chunk = client->next(
        [flow](const Frame2& f) { return f.type == frameType::fChunk && field(f, 0) == flow; }, std::chrono::seconds(2));
    ASSERT_TRUE(chunk) << "after " << got << " bytes unacknowledged";
    if (seen.insert(field(*chunk, 1)).second) got += chunk->body.size() - draxo2::chunkFields;
  }
}

}  // namespace korvel::testing::draxo_node
