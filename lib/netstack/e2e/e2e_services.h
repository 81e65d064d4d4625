#pragma once

// What the end-to-end tests serve behind the forwarders, in process: nothing is dialled.
// The TCP handler accepts every connection request and serves by destination port:
//   7  echo until the application half-closes, then close;
//   9  discard: read until the application half-closes, then close;
//   19 a pattern of `sourceBytes` (the request's first 8 bytes give the length), then close;
//   80 one HTTP/1.0-style exchange: reads the request head, answers with a body that
//      names the destination and the application's address, then closes.
// The UDP handler echoes every datagram of flows to port 53 and declines every other
// port (the application then gets a port unreachable).

#include "lib/netstack/adapters/datagram_adapter.h"
#include "lib/netstack/tcp/tcp_forwarder.h"
#include "lib/netstack/tcp/tcp_stream_conn.h"
#include "lib/netstack/udp/udp_protocol.h"
#include "lib/runtime/runtime.h"

#include <asio/awaitable.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::netstack::e2e {

inline constexpr std::uint16_t kEchoPort = 7;
inline constexpr std::uint16_t kDiscardPort = 9;
inline constexpr std::uint16_t kSourcePort = 19;
inline constexpr std::uint16_t kHttpPort = 80;
inline constexpr std::uint16_t kUdpEchoPort = 53;

// Bytes that differ from position to position and between seeds, so that a lost,
// doubled or misplaced segment cannot go unnoticed.
inline std::vector<std::byte> pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::byte> out(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    out[i] = static_cast<std::byte>(x >> 24);
  }
  return out;
}

struct ServiceCounters {
  std::atomic<std::uint64_t> accepted{0};
  std::atomic<std::uint64_t> failed{0};
  std::atomic<std::uint64_t> finished{0};
  std::atomic<std::uint64_t> udpFlows{0};
};

inline asio::awaitable<void> serveEcho(std::shared_ptr<tcp::TcpStreamConn> conn) {
  std::vector<std::byte> buffer(65536);
  for (;;) {
    auto r = co_await conn->read(buffer);
    if (r.bytes > 0) {
      auto w = co_await conn->write(std::span<const std::byte>(buffer.data(), r.bytes));
      if (w.error) break;
    }
    if (r.error) break;
  }
  (void)conn->close();
}

inline asio::awaitable<void> serveDiscard(std::shared_ptr<tcp::TcpStreamConn> conn) {
  std::vector<std::byte> buffer(65536);
  for (;;) {
    auto r = co_await conn->read(buffer);
    if (r.error) break;
  }
  (void)conn->close();
}

// The request of the source service: the length it asks for, 8 bytes big-endian.
inline std::array<std::byte, 8> lengthRequest(std::uint64_t size) {
  std::array<std::byte, 8> out{};
  for (int i = 7; i >= 0; --i, size >>= 8) out[static_cast<std::size_t>(i)] = static_cast<std::byte>(size & 0xff);
  return out;
}

// Reads a length request; nothing when the connection ended first.
inline asio::awaitable<std::optional<std::uint64_t>> readLengthRequest(std::shared_ptr<tcp::TcpStreamConn> conn) {
  std::byte header[8];
  std::size_t got = 0;
  while (got < sizeof header) {
    auto r = co_await conn->read(std::span<std::byte>(header + got, sizeof header - got));
    got += r.bytes;
    if (r.error) break;
  }
  if (got < sizeof header) co_return std::nullopt;
  std::uint64_t size = 0;
  for (auto b : header) size = (size << 8) | std::to_integer<std::uint64_t>(b);
  co_return size;
}

inline asio::awaitable<void> serveSource(std::shared_ptr<tcp::TcpStreamConn> conn) {
  auto reading = readLengthRequest(conn);
  if (const auto size = co_await std::move(reading)) {
    const auto data = pattern(static_cast<std::size_t>(*size), 19);
    (void)co_await conn->write(data);
  }
  (void)conn->close();
}

inline asio::awaitable<void> serveHttp(std::shared_ptr<tcp::TcpStreamConn> conn) {
  std::string head;
  std::vector<std::byte> buffer(4096);
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    auto r = co_await conn->read(buffer);
    head.append(reinterpret_cast<const char*>(buffer.data()), r.bytes);
    if (r.error) break;
  }
  const std::string body = "served " + conn->localAddress().toString() + " to " + conn->remoteAddress().toString() + "\n";
  const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  (void)co_await conn->write(std::as_bytes(std::span(reply)));
  (void)conn->close();
}

inline asio::awaitable<void> acceptAndServe(std::shared_ptr<tcp::TcpForwarderRequest> request,
                                            std::shared_ptr<ServiceCounters> counters) {
  auto conn = co_await request->createEndpoint();
  request->complete(!conn.ok());
  if (!conn) {
    counters->failed.fetch_add(1);
    co_return;
  }
  counters->accepted.fetch_add(1);
  // The service's awaitable is made in a statement of its own (g++ 12 mishandles
  // temporaries with destructors inside a co_await expression).
  std::shared_ptr<tcp::TcpStreamConn> stream = std::move(*conn);
  auto service = request->id().localPort == kDiscardPort  ? serveDiscard(std::move(stream))
                 : request->id().localPort == kSourcePort ? serveSource(std::move(stream))
                 : request->id().localPort == kHttpPort   ? serveHttp(std::move(stream))
                                                          : serveEcho(std::move(stream));
  co_await std::move(service);
  counters->finished.fetch_add(1);
}

// Installs the TCP services on the stack's TCP (call on the strand).
inline std::shared_ptr<tcp::TcpForwarder> installTcpServices(tcp::TcpProtocol& protocol, runtime::Runtime& rt,
                                                             std::shared_ptr<ServiceCounters> counters) {
  return tcp::TcpForwarder::install(protocol, {}, [&rt, counters](std::shared_ptr<tcp::TcpForwarderRequest> request) {
    rt.spawn(acceptAndServe(std::move(request), counters));
  });
}

inline asio::awaitable<void> serveUdpEcho(std::shared_ptr<runtime::DatagramConn> conn) {
  for (;;) {
    auto datagram = co_await conn->readDatagram();
    if (!datagram) break;
    auto w = co_await conn->write(*datagram);
    if (w.error) break;
  }
  (void)conn->close();
}

// Installs the UDP services (any thread).
inline void installUdpServices(UdpProtocol& protocol, runtime::Runtime& rt, std::shared_ptr<ServiceCounters> counters) {
  protocol.setForwarder([&rt, counters](UdpForwarderRequest& request) {
    if (request.id().localPort != kUdpEchoPort) return false;
    auto conn = acceptDatagramConn(request);
    if (!conn) return false;
    counters->udpFlows.fetch_add(1);
    rt.spawn(serveUdpEcho(std::move(*conn)));
    return true;
  });
}

}  // namespace korvel::netstack::e2e
