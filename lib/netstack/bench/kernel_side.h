#pragma once

// The applications of the benchmark on the kernels' side: a socket of a namespace sending
// or receiving a bulk stream, many fetches at once, and a fetch server. Every wait has a
// hang guard; nothing here measures time (the rows do, around these calls).

#include "lib/netstack/e2e/e2e_fixture.h"
#include "testing/netns/network_namespace.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace korvel::netstack::bench {

using e2e::SocketAddress;

inline constexpr auto kBulkGuard = std::chrono::seconds(60);

// Connects `fd` (a socket of some namespace) and leaves it blocking, its sends and
// receives bounded by the guard; false when the connection failed.
bool connectBlocking(int fd, const SocketAddress& to);
// Makes an accepted or connected socket blocking with the guard on its sends and receives.
void makeBlocking(int fd);

// Sends all of `data`, half-closes and waits until the peer closes. False on an error or
// when the guard passed first.
bool sendAndAwaitClose(int fd, std::span<const std::byte> data);
// Reads what the peer sends into `into` until it closes; the count, or nothing on an
// error, when more came than fits, or when the guard passed.
std::optional<std::size_t> receiveUntilClose(int fd, std::span<std::byte> into);

// A listening TCP socket of `ns` at `at`.
runtime::Result<int> listenIn(const testing::netns::NetworkNamespace& ns, const SocketAddress& at, int backlog);

// Fetches from each of `targets` at once, from sockets of `ns`: connect, send the
// request for `bytes`, read until the server closes. Every fetch must bring exactly
// `bytes`; the answer says how many did.
struct FetchOutcome {
  std::size_t complete = 0;
  std::size_t failed = 0;
};
FetchOutcome fetchInParallel(const testing::netns::NetworkNamespace& ns, const std::vector<SocketAddress>& targets,
                             std::uint64_t bytes, std::chrono::seconds guard);

// The kernel's side of a fetch: on a thread of its own, accepts on `listener`, reads each
// connection's request and answers with that many bytes of `payload` (at most all of it),
// then closes. Serves every connection at once, non-blocking. stop() (or destruction)
// ends it and closes the listener.
class FetchServer {
 public:
  FetchServer(int listener, std::shared_ptr<const std::vector<std::byte>> payload);
  ~FetchServer();
  void stop();

 private:
  void run();

  int _listener;
  int _wake[2] = {-1, -1};  // a byte written here wakes the thread's poll at once
  std::atomic<bool> _stopping{false};
  std::shared_ptr<const std::vector<std::byte>> _payload;
  std::thread _thread;
};

}  // namespace korvel::netstack::bench
