#include "platform/toolkit/io/net/host_resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>

#include "platform/toolkit/io/net/socket_exception.h"
#include "platform/toolkit/io/net/socket_fd.h"

namespace korvel::toolkit::io::net {

std::vector<IpAddress> HostResolver::lookUpBlocking(const std::string& host, bool ipv4Only) {
  addrinfo hints{};
  hints.ai_family = ipv4Only ? AF_INET : AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (status != 0) throw SocketException("resolve " + host + ": " + ::gai_strerror(status));
  std::vector<IpAddress> addresses;
  for (const addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    const IpAddress address = detail::fromNative(entry->ai_addr).address;
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  if (addresses.empty()) throw SocketException("resolve " + host + ": no address");
  return addresses;
}

std::optional<IpAddress> HostResolver::numeric(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return IpAddress::parse(host);
}

async::Future<std::vector<IpAddress>> HostResolver::resolve(std::string host) {
  if (auto address = numeric(host)) {
    async::Completer<std::vector<IpAddress>> done;
    done.complete({*address});
    return done.future();
  }
  if (host.empty() || host.size() > 253) {
    async::Completer<std::vector<IpAddress>> done;
    done.completeError(SocketException("resolve: not a host name"));
    return done.future();
  }
  return _pool.run([host] { return lookUpBlocking(host); });
}

}  // namespace korvel::toolkit::io::net
