#include "testing/draxo_node/tests/node_test_support.h"

#include "lib/crypto/hex.h"
#include "lib/runtime/tcp_dialer.h"
#include "native/draxo/core/wire/code.h"
#include "native/draxo/core/wire/protocol_error.h"
#include "testing/support/peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::testing::draxo_node {

namespace {

asio::awaitable<runtime::Error> writeOne(std::shared_ptr<ssh::Channel> channel, draxo::Frame frame) {
  co_return co_await draxo::WriteFrame(*channel, frame);
}

asio::awaitable<runtime::Result<draxo::Frame>> readOne(std::shared_ptr<ssh::Channel> channel, std::uint32_t max,
                                                       bool established) {
  co_return co_await draxo::ReadFrame(*channel, max, established);
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> dialTcp(runtime::Runtime* rt, std::string address) {
  runtime::TcpDialer dialer(*rt);
  co_return co_await dialer.dial(runtime::CancelToken{}, address);
}

asio::awaitable<runtime::Result<std::shared_ptr<ssh::Channel>>> openSubsystem(std::shared_ptr<ssh::Client> client) {
  co_return co_await client->openSubsystem("korvel-draxo");
}

int loopbackSocket(int type, std::uint16_t& port) {
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(addr.sin_port);
  return fd;
}

}  // namespace

draxo::Frame makeFrame(draxo::Type type, std::uint64_t flowId, crypto::ByteView payload) {
  draxo::Frame frame;
  frame.Type = type;
  frame.FlowID = flowId;
  frame.Payload = draxo::PayloadBuffer::copyOf(payload);
  return frame;
}

draxo::Frame codeFrame(draxo::Type type, std::uint64_t flowId, draxo::Code code) {
  const auto payload = draxo::codePayload(code);
  return makeFrame(type, flowId, payload);
}

draxo::Frame counterFrame(draxo::Type type, std::uint64_t flowId, std::uint64_t value) {
  const auto payload = draxo::counterPayload(value);
  return makeFrame(type, flowId, payload);
}

std::uint64_t counterOf(const draxo::Frame& frame) {
  std::uint64_t value = 0;
  for (auto byte : frame.Payload.view().first(8)) value = (value << 8) | byte;
  return value;
}

draxo::Code codeOf(const draxo::Frame& frame) {
  const auto p = frame.Payload.view();
  return draxo::Code(static_cast<std::uint16_t>((p[0] << 8) | p[1]));
}

crypto::Bytes endpointBytes(const draxo::Endpoint& endpoint) {
  auto binary = endpoint.MarshalBinary();
  EXPECT_TRUE(binary) << binary.error();
  return binary ? *binary : crypto::Bytes{};
}

crypto::Bytes pattern(std::size_t n, unsigned seed) {
  crypto::Bytes out(n);
  std::uint32_t x = 2463534242u ^ seed;
  for (auto& byte : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<std::uint8_t>(x);
  }
  return out;
}

runtime::Error FrameLink::send(const draxo::Frame& frame) {
  return runtime::runBlocking(_rt, writeOne(_channel, frame));
}

runtime::Result<draxo::Frame> FrameLink::receive(bool established, std::chrono::milliseconds wait) {
  _channel->setReadDeadline(_rt.now() + wait);
  const std::uint32_t max = established ? draxo::HardMaxPayload : draxo::kHandshakeMaxPayload;
  return runtime::runBlocking(_rt, readOne(_channel, max, established));
}

runtime::Result<draxo::Frame> FrameLink::receiveSkippingCredit(std::chrono::milliseconds wait) {
  for (;;) {
    auto frame = receive(true, wait);
    if (!frame) return frame;
    if (frame->Type == draxo::Type::ConnectionCredit) {
      ++connectionCredits;
    } else if (frame->Type == draxo::Type::FlowCredit) {
      ++flowCredits;
    } else {
      return frame;
    }
  }
}

runtime::Result<draxo::Limits> FrameLink::establish(const draxo::Limits& offer) {
  const std::string hello = offer.marshalJSON();
  if (auto err = send(makeFrame(draxo::Type::Hello, 0, crypto::asBytes(hello)))) return err;
  auto answer = receive(false);
  if (!answer) return answer.error();
  if (answer->Type == draxo::Type::SessionError) return codeOf(*answer).err();
  if (answer->Type != draxo::Type::Settings) return draxo::protocolErrorWith("neither Settings nor SessionError");
  auto selection = draxo::parseLimits(answer->Payload.view());
  if (!selection) return selection.error();
  if (auto err = draxo::validateSelected(offer, *selection)) return err;
  auto id = crypto::hexDecode(selection->SessionID);
  if (!id) return draxo::protocolErrorWith("session id");
  if (auto err = send(makeFrame(draxo::Type::Ready, 0, *id))) return err;
  return *selection;
}

TcpEchoServer::TcpEchoServer(bool held) : _held(held) {
  _fd = loopbackSocket(SOCK_STREAM, _port);
  if (_fd >= 0 && held) {
    // Accepted connections inherit it.
    const int small = 4096;
    ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  }
  if (_fd < 0 || ::listen(_fd, SOMAXCONN) != 0) return;
  _acceptor = std::thread([this] {
    for (;;) {
      const int conn = ::accept4(_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (conn < 0) {
        if (_stopping) return;
        continue;
      }
      std::lock_guard lock(_mutex);
      _open.push_back(conn);
      _connections.emplace_back([this, conn] {
        waitForRelease();
        char buffer[16384];
        for (;;) {
          const ssize_t n = ::read(conn, buffer, sizeof buffer);
          if (n <= 0) break;
          for (ssize_t done = 0; done < n;) {
            // A peer that closed first ends the echo, not the test process.
            const ssize_t w = ::send(conn, buffer + done, static_cast<std::size_t>(n - done), MSG_NOSIGNAL);
            if (w <= 0) return;
            done += w;
          }
        }
        ::shutdown(conn, SHUT_WR);
        // Waits for the other side to end before letting go.
        while (::read(conn, buffer, sizeof buffer) > 0) {
        }
      });
    }
  });
}

void TcpEchoServer::release() {
  std::lock_guard lock(_gateMutex);
  _held = false;
  _gate.notify_all();
}

void TcpEchoServer::waitForRelease() {
  std::unique_lock lock(_gateMutex);
  _gate.wait(lock, [this] { return !_held; });
}

TcpEchoServer::~TcpEchoServer() {
  release();
  _stopping = true;
  if (_fd >= 0) {
    ::shutdown(_fd, SHUT_RDWR);
    if (_acceptor.joinable()) _acceptor.join();
    ::close(_fd);
  }
  // A connection the node still holds open ends here.
  for (int conn : _open) ::shutdown(conn, SHUT_RDWR);
  for (auto& connection : _connections) connection.join();
  for (int conn : _open) ::close(conn);
}

UdpEchoServer::UdpEchoServer() {
  _fd = loopbackSocket(SOCK_DGRAM, _port);
  if (_fd < 0) return;
  timeval tick{0, 100 * 1000};
  ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
  _worker = std::thread([this] {
    std::vector<char> buffer(65536);
    while (!_stopping) {
      sockaddr_storage from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 0) continue;
      ::sendto(_fd, buffer.data(), static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  });
}

UdpEchoServer::~UdpEchoServer() {
  _stopping = true;
  if (_worker.joinable()) _worker.join();
  if (_fd >= 0) ::close(_fd);
}

std::uint16_t closedTcpPort() {
  std::uint16_t port = 0;
  const int fd = loopbackSocket(SOCK_STREAM, port);
  if (fd >= 0) ::close(fd);
  return port;
}

void DraxoNodeTest::SetUp() {
  std::string whyNot;
  peer = DraxoNodePeer::start(nodeSettings(), whyNot);
  if (!peer) KORVEL_PEER_UNAVAILABLE(whyNot);
}

std::unique_ptr<FrameLink> DraxoNodeTest::openLink() {
  auto conn = runtime::runBlocking(rt, dialTcp(&rt, peer->sshd().address()));
  if (!conn) {
    ADD_FAILURE() << "cannot reach the test sshd: " << conn.error();
    return nullptr;
  }
  auto dialled = runtime::runBlocking(rt, ssh::Client::dial(rt, *conn, peer->sshd().clientSettings()));
  if (!dialled.client) {
    ADD_FAILURE() << "ssh dial failed: " << dialled.error;
    return nullptr;
  }
  clients.push_back(dialled.client);
  auto channel = runtime::runBlocking(rt, openSubsystem(dialled.client));
  if (!channel) {
    ADD_FAILURE() << "cannot open the subsystem: " << channel.error();
    return nullptr;
  }
  (*channel)->setWriteDeadline(rt.now() + std::chrono::seconds(120));
  return std::make_unique<FrameLink>(rt, *channel);
}

std::unique_ptr<FrameLink> DraxoNodeTest::establishedLink(draxo::Limits* selection) {
  auto link = openLink();
  if (!link) return nullptr;
  auto selected = link->establish(draxo::DefaultLimits());
  if (!selected) {
    ADD_FAILURE() << "handshake failed: " << selected.error();
    return nullptr;
  }
  if (selection) *selection = *selected;
  return link;
}

}  // namespace korvel::testing::draxo_node
