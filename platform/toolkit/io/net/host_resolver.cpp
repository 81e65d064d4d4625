#include "platform/toolkit/io/net/host_resolver.h"

#include "platform/toolkit/io/net/socket_exception.h"

namespace korvel::toolkit::io::net {

namespace {

std::vector<IpAddress> addressesOf(const std::string& host, const NameLookupSettings& settings,
                                   NameLookupBounds bounds) {
  NameLookupResult found = lookUpName(host, settings, bounds);
  if (!found.failure.empty()) throw SocketException("resolve " + host + ": " + found.failure);
  return std::move(found.addresses);
}

}  // namespace

std::vector<IpAddress> HostResolver::lookUpBlocking(const std::string& host, bool ipv4Only,
                                                    const NameLookupSettings& settings) {
  return addressesOf(host, settings, {.ipv4Only = ipv4Only});
}

std::optional<IpAddress> HostResolver::numeric(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return IpAddress::parse(host);
}

async::Future<std::vector<IpAddress>> HostResolver::resolve(std::string host, NameLookupBounds bounds) {
  if (auto address = numeric(host)) {
    async::Completer<std::vector<IpAddress>> done;
    done.complete({*address});
    return done.future();
  }
  if (host.empty() || host.size() > kMaxHostNameLength) {
    async::Completer<std::vector<IpAddress>> done;
    done.completeError(SocketException("resolve: not a host name"));
    return done.future();
  }
  return _pool.run([host, bounds, settings = _settings] { return addressesOf(host, settings, bounds); });
}

}  // namespace korvel::toolkit::io::net
