// The split DNS side of the dialer: which queries it answers itself, and where it sends
// the rest.
#include "native/draxo/core/wire/code.h"
#include "native/draxo/dnswire/dns_answer.h"
#include "native/draxo/dnswire/dns_message.h"
#include "native/draxo/split/dial/split_dialer.h"

namespace korvel::core::split {
namespace {

inline constexpr auto kForwardDeadline = std::chrono::seconds(5);
inline constexpr std::size_t kForwardReadBytes = 65535;

asio::awaitable<ConnResult> dialCarrierDNS(std::shared_ptr<pools::CarrierPool> vpn, runtime::CancelToken token) {
  if (!vpn) co_return draxo::Unreachable.err();
  auto dialing = vpn->dial(std::move(token), "udp", std::string(kTunnelDNSAddress));
  co_return co_await std::move(dialing);
}

}  // namespace

runtime::Result<DnsReply> splitDialer::localDNSAnswer(std::span<const std::byte> query) const {
  if (_rawLocalDNS) return DnsReply{};
  auto question = dnswire::dnsQuestionOf(query);
  if (!question) return question.error();
  const std::string& name = question->name;
  bool explicitQuery = false;
  if (_localNet && _localNet->explicitServers(name)) {
    // Override names are answered by their own servers, unless a rule blocks them: then
    // they get a synthetic address, so that their flows meet the block rules.
    if (!blocks(name, std::nullopt)) return DnsReply{};
    explicitQuery = !_localOnly;
  }
  const bool ruled = _matcher.HasDomain(name);
  if (question->type == dnswire::kDnsTypeSVCB || question->type == dnswire::kDnsTypeHTTPS) {
    if (ruled || explicitQuery) return DnsReply{dnswire::dnsEmptyAnswer(query, question->end)};
  }
  if (question->type == dnswire::kDnsTypeAAAA && question->klass == dnswire::kDnsClassIN && _directNoIPv6 &&
      !explicitQuery) {
    return DnsReply{dnswire::dnsEmptyAnswer(query, question->end)};
  }
  if ((question->type != dnswire::kDnsTypeA && question->type != dnswire::kDnsTypeAAAA) ||
      question->klass != dnswire::kDnsClassIN) {
    return DnsReply{};
  }
  if (!ruled && !explicitQuery) return DnsReply{};
  if (name.empty()) return runtime::Error::make(runtime::ErrorKind::invalidArgument, "invalid DNS name");
  const bool v6 = question->type == dnswire::kDnsTypeAAAA;
  auto address = _synthetic.fake(name, v6);
  if (!address) return address.error();
  return DnsReply{dnswire::dnsAddressAnswer(query, question->end, question->type, address->bytes())};
}

asio::awaitable<ConnResult> splitDialer::exchangeDial(runtime::CancelToken token, std::string network) {
  if (network == "udp" && _localNet) {
    auto vpn = _vpn;
    localnet::TunnelDialFunc tunnel = [vpn](runtime::CancelToken t) { return dialCarrierDNS(vpn, std::move(t)); };
    auto offering = _localNet->dial(token, network, std::string(kTunnelDNSAddress), tunnel);
    auto local = co_await std::move(offering);
    if (local.handled) co_return std::move(local.conn);
  }
  if (!_vpn) co_return draxo::Unreachable.err();
  auto dialing = _vpn->dial(std::move(token), std::move(network), std::string(kTunnelDNSAddress));
  co_return co_await std::move(dialing);
}

asio::awaitable<runtime::Result<DnsReply>> splitDialer::answer(runtime::CancelToken token,
                                                               std::vector<std::byte> query) {
  auto local = localDNSAnswer(query);
  if (!local) co_return local.error();
  if (*local) co_return std::move(*local);
  if (_localNet) {
    auto asking = _localNet->explicitAnswer(token, query);
    auto explicitReply = co_await std::move(asking);
    if (explicitReply) co_return DnsReply{std::move(*explicitReply)};
  }
  if (_rawLocalDNS) co_return DnsReply{dnswire::localDNSServfail(query)};

  // Forward to the tunnel's DNS service. A forward that fails at once is answered with a
  // server failure, so the program learns of it now; silence (the 5 s deadline) gives no
  // reply and the program's resolver retries.
  auto dialing = exchangeDial(token, "udp");
  auto opened = co_await std::move(dialing);
  if (!opened) co_return DnsReply{dnswire::localDNSServfail(query)};
  auto conn = *opened;
  conn->setDeadline(_rt.now() + kForwardDeadline);
  auto closeOnEnd = token.onDone([conn] { conn->close(); });
  auto wrote = co_await conn->write(query);
  if (!wrote.ok()) {
    closeOnEnd.release();
    conn->close();
    co_return DnsReply{dnswire::localDNSServfail(query)};
  }
  std::vector<std::byte> reply(kForwardReadBytes);
  auto got = co_await conn->read(reply);
  closeOnEnd.release();
  conn->close();
  if (got.bytes > 0) {
    reply.resize(got.bytes);
    co_return DnsReply{std::move(reply)};
  }
  if (got.error.isTimeout() || token.isDone()) co_return DnsReply{};
  co_return DnsReply{dnswire::localDNSServfail(query)};
}

}  // namespace korvel::core::split
