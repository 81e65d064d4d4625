#pragma once

// HostResolver: host names to addresses without blocking the event loop.
//
//   HostResolver resolver;                       // owns a small pool for the system lookup
//   Future<std::vector<IpAddress>> f = resolver.resolve("example.net");
//
// A numeric address (with or without IPv6 brackets) answers at once without a lookup. A name
// the system cannot resolve fails with SocketException. Destroying the resolver waits for
// lookups in flight, so it must go before the executor it answers to.

#include <string>
#include <vector>

#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/worker_pool.h"
#include "platform/toolkit/io/net/ip_address.h"

namespace korvel::toolkit::io::net {

class HostResolver {
 public:
  explicit HostResolver(std::size_t threads = 2) : _pool(threads) {}

  // Called on an executor's thread; answers there.
  async::Future<std::vector<IpAddress>> resolve(std::string host);

  // The system's lookup on the calling thread (it blocks): the addresses of `host`, IPv4 ones
  // only with ipv4Only, without repeats; throws SocketException when there are none.
  static std::vector<IpAddress> lookUpBlocking(const std::string& host, bool ipv4Only = false);
  // The numeric address in `host`, if it is one ("10.0.0.1", "[::1]", "::1").
  static std::optional<IpAddress> numeric(std::string_view host);

 private:
  async::WorkerPool _pool;
};

}  // namespace korvel::toolkit::io::net
