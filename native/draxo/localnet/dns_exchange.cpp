/*
 * Sends one DNS query to one server over a fresh socket and returns the raw reply. The datagram
 * path dials, writes, then reads until a datagram with the query's ID arrives; a truncated one
 * makes it send the same query again as a TCP frame. Both paths keep their connection in a guard
 * object tied to the cancel token, so the end of the token closes the socket under a pending read
 * or write.
 */
#include "native/draxo/localnet/dns_exchange.h"

#include "native/draxo/dnswire/dns_message.h"
#include "native/draxo/dnswire/dns_tcp_frame.h"

#include <chrono>

namespace korvel::core::localnet {
namespace {

using namespace std::chrono_literals;

// The largest length a UDP header can state, so one read into a buffer of this size takes in a
// whole reply.
constexpr std::size_t kDatagramBytes = 65535;
// Per read of the TCP retry: idle before the reply and inside it.
constexpr time::Duration kTcpReadLimit = 2s;
// TC sits in the third header byte beside RD: 0x83 & 0x02 is non-zero, 0x81 & 0x02 is zero.
constexpr std::byte kTruncatedBit{0x02};

// Closes the socket when the token ends, and once more when the exchange is over.
class exchangeSocket {
 public:
  exchangeSocket(std::shared_ptr<runtime::Conn> conn, const runtime::CancelToken& ctx) : _conn(std::move(conn)) {
    if (auto deadline = ctx.deadline()) (void)_conn->setDeadline(*deadline);
    // Weak, so the registration on the token does not keep the connection alive by itself; a
    // callback that finds it gone does nothing.
    std::weak_ptr<runtime::Conn> weak = _conn;
    _onDone = ctx.onDone([weak] {
      if (auto conn = weak.lock()) (void)conn->close();
    });
  }
  ~exchangeSocket() {
    _onDone.release();
    (void)_conn->close();
  }
  exchangeSocket(const exchangeSocket&) = delete;
  exchangeSocket& operator=(const exchangeSocket&) = delete;
  runtime::Conn& conn() { return *_conn; }

 private:
  std::shared_ptr<runtime::Conn> _conn;
  runtime::CallbackRegistration _onDone;
};

bool sameId(const std::vector<std::byte>& a, const std::vector<std::byte>& b) {
  return a.size() >= 2 && b.size() >= 2 && a[0] == b[0] && a[1] == b[1];
}

asio::awaitable<runtime::Result<std::vector<std::byte>>> readDatagram(runtime::Conn& conn) {
  if (auto* whole = conn.as<runtime::DatagramReader>()) {
    auto datagram = co_await whole->readDatagram();
    co_return datagram;
  }
  std::vector<std::byte> buffer(kDatagramBytes);
  auto read = co_await conn.read(buffer);
  if (read.error) co_return read.error;
  buffer.resize(read.bytes);
  co_return buffer;
}

}  // namespace

asio::awaitable<DnsReply> exchangeUDP(runtime::Runtime& rt, std::shared_ptr<runtime::Dialer> physical,
                                      runtime::CancelToken ctx, std::string server, std::vector<std::byte> query) {
  if (!physical) co_return runtime::Error::make(runtime::ErrorKind::other, "no physical dialer");
  auto dialled = co_await physical->dial(ctx, "udp", server);
  if (!dialled) co_return dialled.error();
  // Set inside the block and acted on after it, so the datagram socket is closed before the TCP
  // retry dials.
  bool truncated = false;
  {
    exchangeSocket socket(std::move(dialled).value(), ctx);
    auto written = co_await socket.conn().write(query);
    if (written.error) co_return written.error;
    for (;;) {
      auto datagram = co_await readDatagram(socket.conn());
      if (!datagram) co_return datagram.error();
      // A stray datagram does not end the exchange; the loop goes on until a match or a read
      // error. The length test also guards the access to byte 2 below.
      if (datagram->size() < dnswire::kDnsHeaderBytes || !sameId(*datagram, query)) continue;
      if (((*datagram)[2] & kTruncatedBit) == std::byte{0}) co_return std::move(datagram).value();
      truncated = true;
      break;
    }
  }
  if (truncated) {
    // The retry runs under the same token, so time spent on the datagram counts against the one
    // deadline.
    auto retried = co_await exchangeTCP(rt, std::move(physical), std::move(ctx), std::move(server), std::move(query));
    co_return retried;
  }
  co_return runtime::Error::make(runtime::ErrorKind::other, "no DNS reply");
}

asio::awaitable<DnsReply> exchangeTCP(runtime::Runtime& rt, std::shared_ptr<runtime::Dialer> physical,
                                      runtime::CancelToken ctx, std::string server, std::vector<std::byte> query) {
  if (!physical) co_return runtime::Error::make(runtime::ErrorKind::other, "no physical dialer");
  auto dialled = co_await physical->dial(ctx, "tcp", server);
  if (!dialled) co_return dialled.error();
  exchangeSocket socket(std::move(dialled).value(), ctx);
  auto written = co_await dnswire::writeDNSTCPFrame(socket.conn(), query);
  // Here a true value is the failure, unlike the results tested with a negation around it.
  if (written) co_return written;
  dnswire::dnsTCPReadState state(rt.clock());
  std::vector<std::byte> storage(dnswire::kDnsTcpFrameStorageBytes);
  auto message = co_await state.readFrame(socket.conn(), storage, kTcpReadLimit, kTcpReadLimit);
  if (!message) co_return message.error();
  // Copied into a vector of its own, because the storage ends with this coroutine.
  co_return std::vector<std::byte>(message->begin(), message->end());
}

}  // namespace korvel::core::localnet
