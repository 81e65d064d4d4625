/*
 * Divides dials and DNS queries between the tunnel and the physical network. A UDP dial to the
 * tunnel's resolver is wrapped in a DNS connection that calls back into this router, local
 * addresses are dialled directly, and the rest is left unhandled. Override and local lookups both
 * end in resolveServers, which asks servers in turn and matches each reply to the question. The
 * platform's resolver and suffix lists are cached under a mutex, and an atomic counter limits
 * parallel lookups.
 */
#include "native/draxo/localnet/local_net_router.h"

#include "lib/runtime/conn_address.h"
#include "lib/text/split.h"
#include "lib/text/trim.h"
#include "native/draxo/dnswire/dns_message.h"
#include "native/draxo/localnet/dns_exchange.h"
#include "native/draxo/localnet/local_dns_conn.h"

#include <algorithm>

namespace korvel::core::localnet {
namespace {

// Returns a taken resolution slot when the resolution ends.
class slotHold {
 public:
  // Takes over a slot the caller has already counted; it adds nothing itself, so it must be
  // created only after a successful claim.
  explicit slotHold(std::atomic<int>& taken) : _taken(taken) {}
  ~slotHold() { _taken.fetch_sub(1); }
  slotHold(const slotHold&) = delete;
  slotHold& operator=(const slotHold&) = delete;

 private:
  std::atomic<int>& _taken;
};

bool sameId(std::span<const std::byte> a, std::span<const std::byte> b) {
  return a.size() >= 2 && b.size() >= 2 && a[0] == b[0] && a[1] == b[1];
}

std::vector<std::string> privateResolvers(const std::string& listed) {
  std::vector<std::string> out;
  for (std::string_view entry : text::split(listed, ',')) {
    if (out.size() == kMaxLocalResolvers) break;
    const auto address = netstack::IpAddress::parse(text::trim(entry));
    if (!address || !isLocalAddress(*address)) continue;
    std::string server = runtime::joinHostPort(address->unmapped().toString(), kDnsPort);
    if (std::find(out.begin(), out.end(), server) == out.end()) out.push_back(std::move(server));
  }
  return out;
}

std::vector<std::string> usableSuffixes(const std::string& listed) {
  std::vector<std::string> out;
  for (std::string_view entry : text::split(listed, ',')) {
    if (out.size() == kMaxLocalSuffixes) break;
    std::string suffix = normalizeName(entry);
    if (usableSuffix(suffix)) out.push_back(std::move(suffix));
  }
  return out;
}

}  // namespace

localNetworkRouter::localNetworkRouter(runtime::Runtime& rt, std::shared_ptr<LocalNetwork> source,
                                       std::shared_ptr<runtime::Dialer> physical, std::vector<localDNSRule> overrides)
    : _rt(rt), _source(std::move(source)), _overrides(std::move(overrides)), _direct(std::move(physical)) {}

std::optional<std::vector<std::string>> localNetworkRouter::explicitServers(std::string_view host) const {
  const std::string name = normalizeName(host);
  const localDNSRule* best = nullptr;
  for (const localDNSRule& rule : _overrides) {
    // The longest matching domain wins, whatever the order of the rules: with corp.lan and
    // eu.corp.lan, db.eu.corp.lan uses the resolvers of the second.
    if (nameWithin(name, rule.Domain) && (!best || rule.Domain.size() > best->Domain.size())) best = &rule;
  }
  if (!best) return std::nullopt;
  std::vector<std::string> out;
  for (const std::string& resolver : best->Resolvers) out.push_back(runtime::joinHostPort(resolver, kDnsPort));
  return out;
}

asio::awaitable<std::optional<DnsBytes>> localNetworkRouter::explicitAnswer(runtime::CancelToken ctx, DnsBytes query) {
  const auto name = dnswire::dnsQueryName(query);
  if (!name) co_return std::nullopt;
  auto servers = explicitServers(*name);
  if (!servers) co_return std::nullopt;
  // With the local network down the resolvers are not tried, and the query gets its SERVFAIL
  // without a wait.
  if (_source->LocalNetworkUp()) {
    auto reply = co_await resolveServers(ctx, query, std::move(*servers));
    if (reply) co_return reply;
  }
  // An override name never goes through the tunnel: failing here is a SERVFAIL.
  co_return dnswire::localDNSServfail(query);
}

bool localNetworkRouter::covers(std::string_view address) const { return coversLocalAddress(address); }

asio::awaitable<LocalDial> localNetworkRouter::dial(runtime::CancelToken ctx, std::string network, std::string address,
                                                    TunnelDialFunc tunnel) {
  // Only UDP is taken here; a TCP dial to the same address goes on to the test below.
  if (network == "udp" && address == kTunnelResolver) {
    auto upstream = co_await tunnel(ctx);
    if (!upstream) co_return LocalDial{.handled = true, .conn = upstream.error()};
    // The connection receives a shared pointer to this router and so keeps it alive as long as its
    // tasks need it.
    std::shared_ptr<runtime::Conn> conn = newLocalDNSConn(shared_from_this(), std::move(upstream).value());
    co_return LocalDial{.handled = true, .conn = std::move(conn)};
  }
  if (!covers(address) || !_direct || !_source->LocalNetworkUp()) co_return LocalDial{};
  auto dialled = co_await _direct->dial(ctx, network, address);
  // Once an address is chosen for the direct path, a failed dial is the final outcome; the tunnel
  // is not tried in its place.
  if (!dialled) co_return LocalDial{.handled = true, .conn = dialled.error().wrap("local network")};
  co_return LocalDial{.handled = true, .conn = std::move(dialled).value()};
}

LocalNetworkSnapshot localNetworkRouter::snapshot() {
  const time::MonoTime now = _rt.now();
  {
    std::lock_guard lock(mu);
    // Copies are returned, so the caller can use the lists without the lock while another call
    // replaces them.
    if (readAt && now - *readAt < localNetRefresh) return {servers, suffixes};
  }
  // Read outside the lock: the view may ask the platform.
  std::vector<std::string> freshServers = privateResolvers(_source->LocalDNSServers());
  std::vector<std::string> freshSuffixes = usableSuffixes(_source->LocalDNSSuffixes());
  std::lock_guard lock(mu);
  // Both lists and their time are stored under one lock, so a reader does not see servers from one
  // refresh with suffixes from another. Two calls that find the cache stale may both read the
  // platform; the later store stays. The time was taken before that read, so its duration counts
  // towards the age.
  readAt = now;
  servers = std::move(freshServers);
  suffixes = std::move(freshSuffixes);
  return {servers, suffixes};
}

asio::awaitable<std::optional<DnsBytes>> localNetworkRouter::resolve(runtime::CancelToken ctx, DnsBytes query) {
  auto view = snapshot();
  auto reply = co_await resolveServers(std::move(ctx), std::move(query), std::move(view.servers));
  co_return reply;
}

asio::awaitable<std::optional<DnsBytes>> localNetworkRouter::resolveServers(runtime::CancelToken ctx, DnsBytes query,
                                                                            std::vector<std::string> servers) {
  if (servers.empty()) co_return std::nullopt;
  // fetch_add returns the count before this call: at a limit of N, the call that gets N - 1 takes
  // the last slot, and the one that gets N gives its slot back and resolves nothing.
  if (_slotsTaken.fetch_add(1) >= localDNSMaxInFlight) {
    _slotsTaken.fetch_sub(1);
    co_return std::nullopt;
  }
  slotHold hold(_slotsTaken);
  const auto digest = dnswire::dnsQuestionDigest(query, false);
  if (!digest) co_return std::nullopt;
  for (const std::string& server : servers) {
    // Once the caller's token has ended, the remaining servers could not answer in time either.
    if (ctx.isDone()) co_return std::nullopt;
    // Each server has its own limit derived from the caller's token, so a silent first server does
    // not use up the time of the next.
    auto limited = ctx.withTimeout(_rt, localDNSTimeout);
    auto reply = co_await exchangeUDP(_rt, _direct, limited.token, server, query);
    limited.cancel();
    // The ID is compared here as well because a truncated datagram leads exchangeUDP to a TCP
    // reply whose ID it does not compare. A reply that does not fit moves on to the next server.
    if (!reply || reply->size() < dnswire::kDnsHeaderBytes || !sameId(*reply, query)) continue;
    if (dnswire::dnsQuestionDigest(*reply, true) != digest) continue;
    // The response code plays no part: an NXDOMAIN from the first server is returned and the
    // second is not asked.
    co_return std::move(reply).value();
  }
  co_return std::nullopt;
}

std::shared_ptr<localNetworkRouter> newLocalNetRouter(runtime::Runtime& rt, std::shared_ptr<LocalNetwork> source,
                                                      std::shared_ptr<runtime::Dialer> physical) {
  std::vector<localDNSRule> overrides;
  // The override interface is optional; a source that does not implement it gives a router without
  // override rules.
  if (auto* configured = dynamic_cast<LocalDNSOverrideSource*>(source.get())) {
    auto parsed = parseLocalDNSOverrides(configured->LocalDNSOverrides());
    if (parsed) overrides = std::move(parsed).value();
  }
  return std::make_shared<localNetworkRouter>(rt, std::move(source), std::move(physical), std::move(overrides));
}

void markOverridesInDialer(const std::shared_ptr<localNetRouter>& router) {
  // A null router or another implementation is left as it is, because the cast then gives null.
  if (auto* concrete = dynamic_cast<localNetworkRouter*>(router.get())) concrete->setOverridesInDialer();
}

}  // namespace korvel::core::localnet
