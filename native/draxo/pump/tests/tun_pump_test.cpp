// The pump and the writer against the Linux kernel: a datagram the namespace's kernel
// sends leaves the TUN through the outbound pump and comes back to it, addresses swapped,
// through the adapter writer.

#include "native/draxo/pump/adapter_pump.h"
#include "native/draxo/pump/adapter_writer.h"
#include "native/draxo/pump/packet_batch.h"
#include "native/draxo/pump/reactor_pump.h"
#include "lib/time/system_clock.h"
#include "testing/netns/tun_namespace.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>

namespace korvel::core::pump {
namespace {

using namespace std::chrono_literals;

bool isUdp4To(std::span<const std::byte> p, const std::array<std::uint8_t, 4>& to) {
  if (p.size() < 28 || (std::to_integer<unsigned>(p[0]) >> 4) != 4 || p[9] != std::byte{17}) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::to_integer<std::uint8_t>(p[16 + i]) != to[i]) return false;
  }
  return true;
}

// Swaps addresses and ports of an IPv4 UDP packet; both checksums stay right.
std::vector<std::byte> swapped(std::span<const std::byte> in) {
  std::vector<std::byte> p(in.begin(), in.end());
  const std::size_t ihl = (std::to_integer<unsigned>(p[0]) & 0xf) * 4;
  for (std::size_t i = 0; i < 4; ++i) std::swap(p[12 + i], p[16 + i]);
  for (std::size_t i = 0; i < 2; ++i) std::swap(p[ihl + i], p[ihl + 2 + i]);
  return p;
}

TEST(TunPump, KernelDatagramGoesOutThroughThePumpAndBackThroughTheWriter) {
  auto tun = testing::netns::TunNamespace::create();
  if (!tun) KORVEL_PEER_UNAVAILABLE(tun.error().message());
  auto session = (*tun)->session();
  auto stopEvent = platform::wintun::Event::create();
  ASSERT_TRUE(stopEvent) << stopEvent.error();

  AdapterWriter writer(session);
  std::atomic<int> echoed{0};
  std::atomic<int> errors{0};
  const std::array<std::uint8_t, 4> far{203, 0, 113, 5};
  auto pump = makeOutboundPump(
      session, *stopEvent,
      [&](std::span<const std::byte> batch) -> runtime::Error {
        // What the tunnel would do with the batch: here, answer each datagram to the far
        // address by turning it round.
        std::vector<std::byte> answers;
        // The datagram's checksum may be open (the device offloads it): its facts go back
        // with it, and the swap leaves the pseudo-header's sum as it was.
        ForEachRecord(batch, [&](std::span<const std::byte> packet, const netstack::PacketOffload& facts) {
          if (isUdp4To(packet, far)) AppendRecord(answers, swapped(packet), facts);
          return true;
        });
        if (answers.empty()) return {};
        ++echoed;
        return writer.WritePackets(answers);
      },
      [&](runtime::Error) { ++errors; });
  ASSERT_TRUE(pump->Start());

  auto fd = (*tun)->ns().socket(AF_INET, SOCK_DGRAM);
  ASSERT_TRUE(fd) << fd.error();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9999);
  ::inet_pton(AF_INET, "203.0.113.5", &to.sin_addr);
  ASSERT_EQ(::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  const char hello[] = "through the pump";
  ASSERT_EQ(::send(*fd, hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));

  pollfd wait{*fd, POLLIN, 0};
  ASSERT_EQ(::poll(&wait, 1, 5000), 1) << "the datagram never came back";
  char back[64] = {};
  ASSERT_EQ(::recv(*fd, back, sizeof back, 0), static_cast<ssize_t>(sizeof hello));
  EXPECT_STREQ(back, hello);
  ::close(*fd);

  writer.close();
  const auto before = std::chrono::steady_clock::now();
  pump->Close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
  EXPECT_GE(echoed.load(), 1);
  EXPECT_EQ(errors.load(), 0);
  EXPECT_EQ(writer.WritePacket(std::vector<std::byte>(20)).message(), "draxo: adapter is closed");
  EXPECT_TRUE(session->receivePacket().error());  // the pump's dispose ended the ring
}

// A UDP socket of the namespace connected to the far address.
runtime::Result<int> socketToFar(testing::netns::TunNamespace& tun) {
  auto fd = tun.ns().socket(AF_INET, SOCK_DGRAM);
  if (!fd) return fd.error();
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(9999);
  ::inet_pton(AF_INET, "203.0.113.5", &to.sin_addr);
  if (::connect(*fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(*fd);
    return runtime::Error::make(runtime::ErrorKind::other, "connect");
  }
  return *fd;
}

// The same round trip with the pump on a runtime of one thread, as the engine runs it: the
// batch is taken on the runtime's thread.
TEST(TunPump, KernelDatagramGoesOutThroughTheRuntimesPumpAndBackThroughTheWriter) {
  auto tun = testing::netns::TunNamespace::create();
  if (!tun) KORVEL_PEER_UNAVAILABLE(tun.error().message());
  runtime::Runtime::Options options;
  options.threads = 1;
  runtime::Runtime rt(time::SystemClock::instance(), options);
  auto session = (*tun)->session();
  AdapterWriter writer(session);
  std::atomic<int> echoed{0};
  std::atomic<int> offRuntime{0};
  std::atomic<int> errors{0};
  const std::array<std::uint8_t, 4> far{203, 0, 113, 5};
  ReactorPump pump(
      rt, session,
      [&](std::vector<netstack::PacketBuffer> packets) -> runtime::Error {
        if (!rt.runningInThisThread()) ++offRuntime;
        std::vector<std::byte> answers;
        for (const auto& packet : packets) {
          if (isUdp4To(packet.bytes(), far)) AppendRecord(answers, swapped(packet.bytes()), packet.offload());
        }
        if (answers.empty()) return {};
        ++echoed;
        return writer.WritePackets(answers);
      },
      [&](runtime::Error) { ++errors; });
  ASSERT_TRUE(pump.Start());

  auto fd = socketToFar(**tun);
  ASSERT_TRUE(fd) << fd.error();
  for (int i = 0; i < 50; ++i) {
    const char hello[] = "through the runtime";
    ASSERT_EQ(::send(*fd, hello, sizeof hello, 0), static_cast<ssize_t>(sizeof hello));
    pollfd wait{*fd, POLLIN, 0};
    ASSERT_EQ(::poll(&wait, 1, 5000), 1) << "datagram " << i << " never came back";
    char back[64] = {};
    ASSERT_EQ(::recv(*fd, back, sizeof back, 0), static_cast<ssize_t>(sizeof hello));
    EXPECT_STREQ(back, hello);
  }
  ::close(*fd);

  writer.close();
  pump.Close();
  EXPECT_GE(echoed.load(), 50);
  EXPECT_EQ(offRuntime.load(), 0);
  EXPECT_EQ(errors.load(), 0);
  EXPECT_TRUE(session->receivePacket().error());  // Close ended the ring
}

// The interface deleted under a pump that waits on it: the pump hears of it, records the
// failure and reads no more, and Close returns.
TEST(TunPump, DeletedDeviceEndsTheRuntimesPumpAndCloseReturns) {
  auto tun = testing::netns::TunNamespace::create();
  if (!tun) KORVEL_PEER_UNAVAILABLE(tun.error().message());
  runtime::Runtime::Options options;
  options.threads = 1;
  runtime::Runtime rt(time::SystemClock::instance(), options);
  std::promise<runtime::Error> failed;
  std::atomic<bool> recorded{false};
  ReactorPump pump(
      rt, (*tun)->session(), [](std::vector<netstack::PacketBuffer>) { return runtime::Error(); },
      [&](runtime::Error err) {
        if (!recorded.exchange(true)) failed.set_value(std::move(err));
      });
  ASSERT_TRUE(pump.Start());
  // The pump has watched the device once a posted handler behind its start has run.
  std::promise<void> started;
  rt.post([&] { started.set_value(); });
  started.get_future().wait();

  auto deleted = (*tun)->ns().ip({"link", "del", (*tun)->device()});
  ASSERT_TRUE(deleted.ok()) << deleted.output;
  auto error = failed.get_future();
  ASSERT_EQ(error.wait_for(10s), std::future_status::ready) << "the pump never heard the device go";
  EXPECT_TRUE(error.get());
  const auto before = std::chrono::steady_clock::now();
  pump.Close();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

}  // namespace
}  // namespace korvel::core::pump
