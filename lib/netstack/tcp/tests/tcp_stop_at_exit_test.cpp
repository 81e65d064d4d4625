// A stack stopped just before the process exits, as a loaded library's stack is: its runtime
// is never joined, so the strand may end the stack's connections on a pool thread while the
// exit destroys the process's static objects. Whatever the strand uses then must still be
// there. The child process below holds its strand until the exit's destructors have run,
// then lets the stop go on; ThreadSanitizer reports a use of a destroyed value there and
// turns the exit status into a failure.

#include "lib/netstack/link/channel_link.h"
#include "lib/netstack/stack/stack.h"
#include "lib/netstack/stack/tests/test_packets.h"
#include "lib/netstack/tcp/stack_tcp_host.h"
#include "lib/netstack/tcp/tcp_errors.h"
#include "lib/netstack/tcp/tcp_protocol.h"
#include "lib/time/system_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace korvel::netstack::tcp::testing {
namespace {

// Relaxed on purpose: the exit's destructors and the strand's work are ordered by time
// alone, with no synchronisation between them, as in a real exit.
std::atomic<bool> strandReleased{false};
std::atomic<bool> strandDone{false};

// Registered before anything the stack uses is made, so it runs after their destructors.
void releaseTheStrandAtExit() {
  strandReleased.store(true, std::memory_order_relaxed);
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!strandDone.load(std::memory_order_relaxed)) {
    if (std::chrono::steady_clock::now() > guard) std::_Exit(3);  // hang guard: the strand never ran
    std::this_thread::yield();
  }
}

[[noreturn]] void stopTheStackAndExit() {
  std::atexit(releaseTheStrandAtExit);
  (void)stackStoppedError();  // made after the registration, as on a first stop at exit
  // Never joined, as the core's runtime.
  auto* rt = new runtime::Runtime(time::SystemClock::instance(), runtime::Runtime::Options{1, {}});
  auto link = std::make_shared<ChannelLink>();
  Stack::Options options;
  options.link = link;
  options.transports.push_back(tcpTransport());
  auto stack = Stack::create(*rt, std::move(options));
  auto tcp = stack->transportAs<TcpProtocol>(kProtocolTcp);
  const TransportEndpointId id{netstack::testing::ip("10.0.0.1"), 40000, netstack::testing::ip("203.0.113.9"), 443};
  stack->post([tcp, id] { (void)tcp->openConnection(id); });  // a connection in SYN-SENT
  stack->post([] {
    while (!strandReleased.load(std::memory_order_relaxed)) std::this_thread::yield();
  });
  stack->stop();  // queued behind the held strand
  stack->post([] { strandDone.store(true, std::memory_order_relaxed); });
  std::exit(0);
}

TEST(TcpStopAtExit, ConnectionsEndedOnTheStrandDuringExitUseNoDestroyedValue) {
  // A fresh process for the child, so that nothing the stop uses exists before it starts.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(stopTheStackAndExit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace korvel::netstack::tcp::testing
