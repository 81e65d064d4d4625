#include "native/draxo/dnswire/dns_tcp_frame.h"

#include "lib/runtime/conn_io.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace korvel::core::dnswire {
namespace {

runtime::Error invalidFrameLength() {
  return runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid DNS frame length");
}

}  // namespace

asio::awaitable<runtime::Error> writeDNSTCPFrame(runtime::Conn& conn, std::span<const std::byte> body) {
  if (body.size() < kDnsTcpMinFrameBytes || body.size() > kDnsTcpMaxFrameBytes) co_return invalidFrameLength();
  const std::array<std::byte, kDnsTcpLengthBytes> prefix{std::byte{static_cast<std::uint8_t>(body.size() >> 8)},
                                                         std::byte{static_cast<std::uint8_t>(body.size() & 0xFF)}};
  const std::span<const std::byte> prefixView(prefix);
  runtime::Error error = co_await runtime::writeFull(conn, prefixView);
  if (error) co_return error;
  error = co_await runtime::writeFull(conn, body);
  co_return error;
}

asio::awaitable<runtime::Result<std::span<std::byte>>> dnsTCPReadState::readFrame(runtime::Conn& conn,
                                                                                  std::span<std::byte> storage,
                                                                                  time::Duration idleTimeout,
                                                                                  time::Duration partialTimeout) {
  if (storage.size() < kDnsTcpFrameStorageBytes) {
    co_return runtime::Error::make(runtime::ErrorKind::invalidArgument, "DNS frame storage too small");
  }
  runtime::Result<std::span<std::byte>> result = co_await readFrameSteps(conn, storage, idleTimeout, partialTimeout);
  stopWaiting();
  co_return result;
}

asio::awaitable<runtime::Result<std::span<std::byte>>> dnsTCPReadState::readFrameSteps(
    runtime::Conn& conn, std::span<std::byte> storage, time::Duration idleTimeout, time::Duration partialTimeout) {
  if (runtime::Error e = startWaiting(conn, idleTimeout)) co_return e;

  const std::span<std::byte> first = storage.subspan(0, 1);
  runtime::Error error = co_await runtime::readFull(conn, first);
  if (error) co_return error;

  if (runtime::Error e = frameBegun(conn, partialTimeout)) co_return e;

  const std::span<std::byte> second = storage.subspan(1, 1);
  error = co_await runtime::readFull(conn, second);
  if (error) co_return error;

  const std::size_t length =
      (std::size_t{std::to_integer<std::uint8_t>(storage[0])} << 8) | std::to_integer<std::uint8_t>(storage[1]);
  if (length < kDnsTcpMinFrameBytes) co_return invalidFrameLength();

  const std::span<std::byte> body = storage.subspan(kDnsTcpLengthBytes, length);
  error = co_await runtime::readFull(conn, body);
  if (error) co_return error;
  co_return body;
}

runtime::Error dnsTCPReadState::startWaiting(runtime::Conn& conn, time::Duration idleTimeout) {
  std::lock_guard lock(mu);
  waitingFirstByte = true;
  deadline = _clock.now() + idleTimeout;
  return conn.setReadDeadline(deadline);
}

runtime::Error dnsTCPReadState::frameBegun(runtime::Conn& conn, time::Duration partialTimeout) {
  std::lock_guard lock(mu);
  waitingFirstByte = false;
  deadline = std::min(deadline, _clock.now() + partialTimeout);
  return conn.setReadDeadline(deadline);
}

void dnsTCPReadState::stopWaiting() {
  std::lock_guard lock(mu);
  waitingFirstByte = false;
}

runtime::Error dnsTCPReadState::refreshIdle(runtime::Conn& conn, time::Duration timeout) {
  std::lock_guard lock(mu);
  if (!waitingFirstByte) return runtime::Error();
  deadline = _clock.now() + timeout;
  return conn.setReadDeadline(deadline);
}

}  // namespace korvel::core::dnswire
