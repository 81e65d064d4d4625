/*
 * Resolves names by building DNS messages by hand and sending them over connections that the
 * caller's dial opens. stubLookup asks one question per address family in turn, askOne runs the
 * tries of a question, and exchangeOnce carries one query to one reply on a fresh connection that
 * it closes before returning. stubQuery writes the query bytes; stubAnswers validates the reply
 * and picks out the addresses. Nothing is kept between lookups.
 */
#include "native/draxo/split/dns/stub_resolver.h"

#include "lib/crypto/random_source.h"
#include "native/draxo/dnswire/dns_answer.h"
#include "native/draxo/dnswire/dns_tcp_frame.h"

#include <array>

namespace korvel::core::split {
namespace {

// Big-endian read: 0x01 0x2C gives 300. It checks no bounds, so the caller must know that at + 1
// lies inside the span.
std::uint16_t u16(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::uint16_t>((std::to_integer<unsigned>(b[at]) << 8) | std::to_integer<unsigned>(b[at + 1]));
}

// Skips a name (labels or a pointer); none when it runs past the end.
std::optional<std::size_t> skipName(std::span<const std::byte> b, std::size_t at) {
  // For the bytes 1 'a' 2 'b' 'c' 0 at offset 12 the walk goes 12, 14, 17 and returns 18. A step
  // may land past the end, which the loop condition catches. The result may equal b.size(), so
  // callers check the bytes after it themselves.
  while (at < b.size()) {
    const auto length = std::to_integer<unsigned>(b[at]);
    if (length == 0) return at + 1;
    // Both high bits set mean a compression pointer, which takes two bytes and ends the name. It
    // is not followed, so a pointer loop cannot trap the walk.
    if ((length & 0xC0) == 0xC0) return at + 2 <= b.size() ? std::optional(at + 2) : std::nullopt;
    if (length >= 64) return std::nullopt;
    at += 1 + length;
  }
  return std::nullopt;
}

runtime::Error malformed() { return runtime::Error::make(runtime::ErrorKind::other, "DRAXO malformed DNS reply"); }

struct Exchange {
  bool truncated = false;
  std::vector<std::byte> reply;
};

// Once dialled, the exchange has a single deadline for its write and reads; the dial itself is not
// covered by it.
asio::awaitable<runtime::Result<Exchange>> exchangeOnce(runtime::Runtime& rt, runtime::CancelToken token,
                                                        ExchangeDial dial, std::string network,
                                                        std::vector<std::byte> query, std::uint16_t id) {
  auto dialing = dial(token, network);
  auto opened = co_await std::move(dialing);
  if (!opened) co_return opened.error();
  auto conn = *opened;
  conn->setDeadline(rt.now() + kStubExchangeTimeout);
  // Ending the token closes the connection, which is how a pending read or write gets interrupted.
  // Every return below releases this guard.
  auto guard = token.onDone([conn] { conn->close(); });
  Exchange out;
  if (network == "tcp") {
    if (auto err = co_await dnswire::writeDNSTCPFrame(*conn, query)) {
      guard.release();
      conn->close();
      co_return err;
    }
    std::vector<std::byte> storage(dnswire::kDnsTcpFrameStorageBytes);
    dnswire::dnsTCPReadState state(rt.clock());
    // The id is not compared on this path; stubAnswers does that for both transports.
    auto frame = co_await state.readFrame(*conn, storage, kStubExchangeTimeout, kStubExchangeTimeout);
    conn->close();
    guard.release();
    if (!frame) co_return frame.error();
    out.reply.assign(frame->begin(), frame->end());
    co_return out;
  }
  auto wrote = co_await conn->write(query);
  if (!wrote.ok()) {
    conn->close();
    guard.release();
    co_return wrote.error;
  }
  std::vector<std::byte> buffer(65535);
  // A datagram that is too short or has another id is dropped and the read repeats, so a stray
  // packet does not fail the query. The deadline was set once, so such packets do not prolong the
  // wait.
  for (;;) {
    auto got = co_await conn->read(buffer);
    if (!got.ok()) {
      conn->close();
      guard.release();
      // After the token ends, the read error is only a result of the guard's close, so the token's
      // own error is the one to report.
      co_return token.isDone() ? token.err() : got.error;
    }
    if (got.bytes < dnswire::kDnsHeaderBytes || u16(buffer, 0) != id) continue;
    // Bit 0x02 of the third header byte is the TC flag, which makes askOne repeat the query over
    // TCP.
    out.truncated = (std::to_integer<unsigned>(buffer[2]) & 0x02) != 0;
    out.reply.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got.bytes));
    conn->close();
    guard.release();
    co_return out;
  }
}

// Only a failed exchange leads to another try. Once a reply is in, its verdict is final, even when
// it is a server failure or a malformed message.
asio::awaitable<runtime::Result<std::vector<netstack::IpAddress>>> askOne(runtime::Runtime& rt,
                                                                         runtime::CancelToken token,
                                                                         ExchangeDial dial, std::string fqdn,
                                                                         std::uint16_t type) {
  runtime::Error last = runtime::Error::make(runtime::ErrorKind::ioTimeout);
  for (int attempt = 0; attempt < kStubTries; ++attempt) {
    // Checked before each try, so an ended token stops the retries without another dial.
    if (token.isDone()) co_return token.err();
    std::array<std::uint8_t, 2> idBytes{};
    crypto::fillRandom(idBytes);
    const auto id = static_cast<std::uint16_t>((idBytes[0] << 8) | idBytes[1]);
    const auto query = stubQuery(id, fqdn, type);
    auto asking = exchangeOnce(rt, token, dial, "udp", query, id);
    auto udp = co_await std::move(asking);
    if (udp && udp->truncated) {
      // The TCP exchange belongs to the same try and reuses the query and id. If it fails, the
      // next try starts over on UDP with a new id.
      auto again = exchangeOnce(rt, token, dial, "tcp", query, id);
      udp = co_await std::move(again);
    }
    if (!udp) {
      last = udp.error();
      continue;
    }
    co_return stubAnswers(udp->reply, id, type);
  }
  co_return last;
}

}  // namespace

std::vector<std::byte> stubQuery(std::uint16_t id, const std::string& fqdn, std::uint16_t type) {
  // The header holds the id, flags with only recursion desired set, a question count of 1 and
  // three zero counts.
  std::vector<std::byte> q = {static_cast<std::byte>(id >> 8), static_cast<std::byte>(id & 0xff), std::byte{0x01},
                              std::byte{0}, std::byte{0}, std::byte{1}, std::byte{0}, std::byte{0},
                              std::byte{0}, std::byte{0}, std::byte{0}, std::byte{0}};
  std::size_t start = 0;
  while (start < fqdn.size()) {
    std::size_t dot = fqdn.find('.', start);
    if (dot == std::string::npos) dot = fqdn.size();
    const std::size_t length = std::min<std::size_t>(dot - start, 63);
    // An empty label must not be written, because its zero length byte would end the name early.
    if (length > 0) {
      q.push_back(static_cast<std::byte>(length));
      for (std::size_t i = 0; i < length; ++i) q.push_back(static_cast<std::byte>(fqdn[start + i]));
    }
    // A final dot leaves start at fqdn.size(), so "a.bc." and "a.bc" give the same bytes, and the
    // closing zero is added once below.
    start = dot + 1;
  }
  q.push_back(std::byte{0});
  q.push_back(static_cast<std::byte>(type >> 8));
  q.push_back(static_cast<std::byte>(type & 0xff));
  q.push_back(std::byte{0});
  q.push_back(std::byte{dnswire::kDnsClassIN});
  return q;
}

runtime::Result<std::vector<netstack::IpAddress>> stubAnswers(std::span<const std::byte> reply, std::uint16_t id,
                                                               std::uint16_t type) {
  // The size check must come first, since the id, flags and counts are read without further
  // checks.
  if (reply.size() < dnswire::kDnsHeaderBytes || u16(reply, 0) != id) return malformed();
  const unsigned rcode = std::to_integer<unsigned>(reply[3]) & 0x0f;
  if (rcode == 3) return runtime::Error::make(runtime::ErrorKind::noSuchHost);
  if (rcode != 0) {
    return runtime::Error::make(runtime::ErrorKind::other, "DRAXO DNS server failure (rcode " +
                                                               std::to_string(rcode) + ")");
  }
  std::size_t at = dnswire::kDnsHeaderBytes;
  // The question section is skipped by its own count: each entry is a name plus 4 bytes of type
  // and class.
  for (unsigned i = 0, n = u16(reply, 4); i < n; ++i) {
    auto next = skipName(reply, at);
    if (!next || *next + 4 > reply.size()) return malformed();
    at = *next + 4;
  }
  std::vector<netstack::IpAddress> out;
  for (unsigned i = 0, n = u16(reply, 6); i < n; ++i) {
    auto next = skipName(reply, at);
    // After the name come type (2 bytes), class (2), TTL (4) and data length (2), so the data
    // starts 10 bytes on.
    if (!next || *next + 10 > reply.size()) return malformed();
    const std::uint16_t rrType = u16(reply, *next);
    const std::uint16_t rrClass = u16(reply, *next + 2);
    const std::size_t length = u16(reply, *next + 8);
    const std::size_t data = *next + 10;
    if (data + length > reply.size()) return malformed();
    // Other records, such as a CNAME ahead of the addresses, are passed over. The owner name is
    // not compared, so addresses listed under a CNAME's target count too.
    if (rrType == type && rrClass == dnswire::kDnsClassIN) {
      if (auto ip = netstack::IpAddress::fromBytes(reply.subspan(data, length))) out.push_back(*ip);
    }
    // Moves by the stated length even for skipped records, which keeps the walk aligned on the
    // next one.
    at = data + length;
  }
  return out;
}

asio::awaitable<runtime::Result<std::vector<netstack::IpAddress>>> stubLookup(runtime::Runtime& rt,
                                                                           runtime::CancelToken token,
                                                                           ExchangeDial dial, std::string fqdn,
                                                                           LookupFamily family) {
  std::vector<netstack::IpAddress> all;
  runtime::Error firstError;
  bool anyAnswered = false;
  // The questions run one after the other, A first, which puts IPv4 addresses ahead in the result.
  for (std::uint16_t type : {dnswire::kDnsTypeA, dnswire::kDnsTypeAAAA}) {
    if (type == dnswire::kDnsTypeA && family == LookupFamily::ip6) continue;
    if (type == dnswire::kDnsTypeAAAA && family == LookupFamily::ip4) continue;
    auto asking = askOne(rt, token, dial, fqdn, type);
    auto got = co_await std::move(asking);
    if (!got) {
      // One family's failure is held back, since the other may still answer. If A times out and
      // AAAA gives an address, the lookup succeeds.
      if (!firstError) firstError = got.error();
      continue;
    }
    anyAnswered = true;
    all.insert(all.end(), got->begin(), got->end());
  }
  // An empty answer counts as answered, so this error is returned only when every question asked
  // has failed.
  if (!anyAnswered) co_return firstError.wrap("lookup " + fqdn);
  co_return all;
}

}  // namespace korvel::core::split
