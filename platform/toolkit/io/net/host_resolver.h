#pragma once

// HostResolver: host names to addresses without blocking the event loop.
//
//   HostResolver resolver;                       // owns a small pool for the lookups
//   Future<std::vector<IpAddress>> f = resolver.resolve("example.net");
//
// A numeric address (with or without IPv6 brackets) answers at once without a lookup. Names
// are looked up as the program's own (name_lookup.h: the system's resolver configuration, in
// sockets carrying the program's mark). A name that does not resolve fails with
// SocketException. Destroying the resolver waits for lookups in flight, so it must go before
// the executor it answers to.

#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/io/net/ip_address.h"
#include "platform/toolkit/io/net/name_lookup.h"

namespace korvel::toolkit::io::net {

class HostResolver {
 public:
  explicit HostResolver(std::size_t threads = 2, NameLookupSettings settings = {})
      : _settings(std::move(settings)), _pool(threads) {}

  // Called on an executor's thread; answers there.
  async::Future<std::vector<IpAddress>> resolve(std::string host, NameLookupBounds bounds = {});

  // The lookup on the calling thread (it blocks): the addresses of `host`, IPv4 ones only
  // with ipv4Only, without repeats; throws SocketException when there are none.
  static std::vector<IpAddress> lookUpBlocking(const std::string& host, bool ipv4Only = false,
                                               const NameLookupSettings& settings = {});
  // The numeric address in `host`, if it is one ("10.0.0.1", "[::1]", "::1").
  static std::optional<IpAddress> numeric(std::string_view host);

 private:
  NameLookupSettings _settings;
  async::WorkerPool _pool;
};

}  // namespace korvel::toolkit::io::net
