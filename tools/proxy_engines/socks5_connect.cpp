/*
 * Runs the client half of the SOCKS5 handshake on a stream that is already connected, and builds
 * and reads its byte messages. socks5Request goes strictly in order (greeting, method choice,
 * request, reply head, bound address), and the first mismatch or stream error ends it. requestFor
 * lays out both kinds of request; replyKind and socks5ReplyText turn a refusal's code into an
 * error. Nothing here sets a time limit, so a caller puts a deadline on the connection first.
 */
#include "tools/proxy_engines/socks5_connect.h"

#include <array>
#include <optional>

namespace korvel::tools::proxy_engines {

namespace {

using runtime::Error;
using runtime::ErrorKind;

constexpr std::byte kNoAuthentication{0};
constexpr std::byte kConnectCommand{1};
constexpr std::byte kUdpAssociateCommand{3};
constexpr std::byte kReserved{0};
constexpr std::byte kIpv4Type{1};
constexpr std::byte kNameType{3};
constexpr std::byte kIpv6Type{4};

Error protocolError(std::string text) { return Error::make(ErrorKind::other, "socks5: " + std::move(text)); }

// Reads exactly `out.size()` bytes; a stream that ends first is an unexpected end.
asio::awaitable<Error> readExactly(std::shared_ptr<runtime::Conn> conn, std::span<std::byte> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    auto r = co_await conn->read(out.subspan(got));
    got += r.bytes;
    // Checked before the error, since a read can report its last bytes together with the end of
    // the stream: 4 bytes wanted and 4 got is a success even then.
    if (got == out.size()) break;
    if (r.error) {
      co_return runtime::is(r.error, ErrorKind::endOfStream) ? Error::make(ErrorKind::unexpectedEnd) : r.error;
    }
  }
  co_return Error{};
}

// Codes 3 and 4 share one kind and 5 has its own; the rest, such as 2 or 7, fall to `other`, so
// only the error's text tells those apart.
ErrorKind replyKind(std::uint8_t code) {
  switch (code) {
    case 3:
      return ErrorKind::unreachable;
    case 4:
      return ErrorKind::unreachable;
    case 5:
      return ErrorKind::refused;
    default:
      return ErrorKind::other;
  }
}

// The length follows from the address: 4 + 4 + 2 = 10 bytes for IPv4, 4 + 16 + 2 = 22 for IPv6.
// The port goes high byte first, so 443 is sent as 1, 187.
std::vector<std::byte> requestFor(std::byte command, const SocksDestination& destination) {
  std::vector<std::byte> out{kSocksVersion, command, kReserved, destination.address.isV4() ? kIpv4Type : kIpv6Type};
  const auto address = destination.address.bytes();
  out.insert(out.end(), address.begin(), address.end());
  out.push_back(static_cast<std::byte>(destination.port >> 8));
  out.push_back(static_cast<std::byte>(destination.port & 0xff));
  return out;
}

// The bound address of a reply; a name (only CONNECT's replies may carry one) reads as
// nullopt.
asio::awaitable<runtime::Result<std::optional<SocksDestination>>> readBound(std::shared_ptr<runtime::Conn> proxy,
                                                                           std::byte type) {
  std::size_t length = 0;
  if (type == kIpv4Type) {
    length = 4;
  } else if (type == kIpv6Type) {
    length = 16;
  } else if (type == kNameType) {
    std::array<std::byte, 1> size{};
    if (auto e = co_await readExactly(proxy, size)) co_return e;
    length = std::to_integer<std::size_t>(size[0]);
  } else {
    co_return protocolError("reply with an unknown address type");
  }
  // Room for the longest name a one-byte length can give, 255, plus the port, so `length + 2`
  // stays inside the array whatever the proxy sends.
  std::array<std::byte, 255 + 2> bound{};
  // Read to the end even when the caller drops the result: bytes left in the stream would be
  // relayed to the application as the start of its data.
  if (auto e = co_await readExactly(proxy, std::span<std::byte>(bound.data(), length + 2))) co_return e;
  const auto port = static_cast<std::uint16_t>((std::to_integer<unsigned>(bound[length]) << 8) |
                                               std::to_integer<unsigned>(bound[length + 1]));
  std::optional<SocksDestination> out;
  if (type == kIpv4Type) {
    out = SocksDestination{netstack::IpAddress::fromV4Bytes(std::span<const std::byte, 4>(bound.data(), 4)), port};
  } else if (type == kIpv6Type) {
    out = SocksDestination{netstack::IpAddress::fromV6Bytes(std::span<const std::byte, 16>(bound.data(), 16)), port};
  }
  co_return out;
}

}  // namespace

// Leaves closing to the caller on failure too. `request` is taken by value so that its bytes live
// in the coroutine's frame while the write is suspended.
asio::awaitable<runtime::Result<std::optional<SocksDestination>>> socks5Request(std::shared_ptr<runtime::Conn> proxy,
                                                                               std::vector<std::byte> request) {
  const auto greeting = socks5Greeting();
  if (auto w = co_await proxy->write(greeting); w.error) co_return w.error;
  std::array<std::byte, 2> choice{};
  if (auto e = co_await readExactly(proxy, choice)) co_return e;
  if (choice[0] != kSocksVersion) co_return protocolError("the proxy does not speak version 5");
  if (choice[1] != kNoAuthentication) co_return protocolError("the proxy asks for authentication");

  if (auto w = co_await proxy->write(request); w.error) co_return w.error;
  std::array<std::byte, 4> head{};
  if (auto e = co_await readExactly(proxy, head)) co_return e;
  if (head[0] != kSocksVersion) co_return protocolError("reply of another version");
  const auto code = std::to_integer<std::uint8_t>(head[1]);
  // A refusal returns with the rest of the reply unread, so the stream is no longer at a message
  // boundary and cannot carry another request.
  if (code != 0) co_return Error::make(replyKind(code), "socks5: " + socks5ReplyText(code));
  auto reading = readBound(proxy, head[3]);
  co_return co_await std::move(reading);
}

std::vector<std::byte> socks5Greeting() { return {kSocksVersion, std::byte{1}, kNoAuthentication}; }

std::vector<std::byte> socks5ConnectRequest(const SocksDestination& destination) {
  return requestFor(kConnectCommand, destination);
}

std::vector<std::byte> socks5UdpAssociateRequest() {
  return requestFor(kUdpAssociateCommand, SocksDestination{netstack::IpAddress(), 0});
}

std::string socks5ReplyText(std::uint8_t code) {
  switch (code) {
    case 1:
      return "general failure";
    case 2:
      return "connection not allowed by ruleset";
    case 3:
      return "network unreachable";
    case 4:
      return "host unreachable";
    case 5:
      return "connection refused";
    case 6:
      return "TTL expired";
    case 7:
      return "command not supported";
    case 8:
      return "address type not supported";
    default:
      return "reply code " + std::to_string(code);
  }
}

asio::awaitable<runtime::Result<std::shared_ptr<runtime::Conn>>> socks5Connect(std::shared_ptr<runtime::Conn> proxy,
                                                                              SocksDestination destination) {
  auto running = socks5Request(proxy, socks5ConnectRequest(destination));
  auto bound = co_await std::move(running);
  // Only an error counts as failure here. A bound address given by name is a success holding
  // nullopt, which a CONNECT has no use for.
  if (!bound) {
    (void)proxy->close();
    co_return bound.error();
  }
  co_return proxy;
}

}  // namespace korvel::tools::proxy_engines
