/*
 * Drives the in-memory library from both ends: the test calls the adapter and session as the core
 * would, and uses MemoryDevice to play the system. The plain tests cover adapter lifetime,
 * injected failures and capacity checks, while the fixture tests start with a running session on
 * the smallest ring. Full rings are provoked by real packet sizes, so the expected counts depend
 * on ringFootprint().
 */
#include "platform/wintun/failure.h"
#include "platform/wintun/memory_adapter_library.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace korvel::platform::wintun {
namespace {

using namespace std::chrono_literals;

std::vector<std::byte> bytesOf(std::size_t n, std::uint8_t fill) { return std::vector<std::byte>(n, std::byte{fill}); }

// Polls without waiting. The event is manual-reset, so looking at it does not clear the signal.
bool readEventSet(const Session& session) {
  const std::array<WaitHandle, 1> handles{session.readWaitEvent()};
  return waitAny(handles, 0ms).value().has_value();
}

TEST(MemoryAdapterLibrary, CreateOpenAndCloseFollowTheHandleThatCreated) {
  MemoryAdapterLibrary library;
  EXPECT_TRUE(isFailure(library.openAdapter(std::string(kDefaultAdapterName)).error(), FailureCode::fileNotFound));
  auto created = library.createAdapter(kDefaultAdapterName, kTunnelType, std::nullopt);
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ((*created)->interfaceName(), "korvel-draxo");
  EXPECT_EQ(library.tunnelType(kDefaultAdapterName), "KorvelVPN");
  // The top 16 bits of the LUID hold the interface type.
  EXPECT_EQ((*created)->luid() >> 48, 53u);
  // A second creation while the first handle holds it fails; an open succeeds, and
  // closing the opened handle leaves the adapter.
  EXPECT_TRUE(isFailure(library.createAdapter(kDefaultAdapterName, kTunnelType, std::nullopt).error(),
                        FailureCode::alreadyExists));
  auto opened = library.openAdapter(kDefaultAdapterName);
  ASSERT_TRUE(opened);
  // Both handles refer to the same device, so they report the same LUID.
  EXPECT_EQ((*opened)->luid(), (*created)->luid());
  (*opened)->close();
  EXPECT_TRUE(library.exists(kDefaultAdapterName));
  (*created)->close();
  (*created)->close();
  // The creating handle was closed twice; the second close must do nothing, and the adapter is
  // gone after the first.
  EXPECT_FALSE(library.exists(kDefaultAdapterName));
}

TEST(MemoryAdapterLibrary, AnAdapterLeftByAnEarlierRunIsTakenOver) {
  MemoryAdapterLibrary library;
  library.addLeftOver(std::string(kDefaultAdapterName));
  // Opening and closing a left-over adapter must not remove it, since that handle did not create
  // it.
  auto opened = library.openAdapter(kDefaultAdapterName);
  ASSERT_TRUE(opened);
  (*opened)->close();
  auto created = library.createAdapter(kDefaultAdapterName, kTunnelType, std::nullopt);
  ASSERT_TRUE(created) << created.error();
  // The count stays at 1 because creation reuses the left-over device instead of adding another.
  EXPECT_EQ(library.adapterCount(), 1u);
}

TEST(MemoryAdapterLibrary, InjectedCreateFailureLogsTheDriverLinesFirst) {
  MemoryAdapterLibrary library;
  std::vector<std::string> logged;
  library.setLogger([&](LogLevel level, std::uint64_t timestamp, std::string_view message) {
    EXPECT_EQ(level, LogLevel::error);
    EXPECT_GT(timestamp, 116444736000000000ULL);  // after 1970 in 100 ns units since 1601
    logged.emplace_back(message);
  });
  // Queues one failure with its log line; the next createAdapter() call uses it up.
  library.failNext(MemoryAdapterLibrary::Operation::create, installationMutexBusy(),
                   {std::string(kInstallationMutexBusy)});
  auto first = library.createAdapter(kDefaultAdapterName, kTunnelType, std::nullopt);
  ASSERT_FALSE(first);
  EXPECT_NE(first.error().message().find("device installation mutex"), std::string::npos);
  EXPECT_EQ(logged, std::vector<std::string>{"Failed to take device installation mutex"});
  // The injected failure is returned before the device map is touched, so no half-made adapter
  // remains.
  EXPECT_FALSE(library.exists(kDefaultAdapterName));
  // Only the next call fails.
  EXPECT_TRUE(library.createAdapter(kDefaultAdapterName, kTunnelType, std::nullopt));
}

// Gives each test its own library, adapter, running session and system side. Members are destroyed
// in reverse order, so the session and adapter go before the library.
class MemorySessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = library.createAdapter(kDefaultAdapterName, kTunnelType, std::nullopt);
    ASSERT_TRUE(created);
    adapter = *created;
    // The smallest ring lets the tests fill it with few packets.
    auto started = adapter->startSession(kMinRingCapacity);
    ASSERT_TRUE(started) << started.error();
    session = *started;
    device = library.device(kDefaultAdapterName);
    ASSERT_TRUE(device);
  }
  MemoryAdapterLibrary library;
  std::shared_ptr<Adapter> adapter;
  std::shared_ptr<Session> session;
  std::shared_ptr<MemoryDevice> device;
};

TEST_F(MemorySessionTest, ReceivesWhatTheSystemSentThenNoMoreItems) {
  EXPECT_FALSE(readEventSet(*session));
  EXPECT_TRUE(isFailure(session->receivePacket().error(), FailureCode::noMoreItems));
  ASSERT_TRUE(device->systemSend(bytesOf(60, 1)));
  ASSERT_TRUE(device->systemSend(bytesOf(1500, 2)));
  // One event covers any number of queued packets, so a reader has to receive until noMoreItems.
  EXPECT_TRUE(readEventSet(*session));
  auto a = session->receivePacket();
  auto b = session->receivePacket();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bytes.size(), 60u);
  EXPECT_EQ(b->bytes.size(), 1500u);
  EXPECT_EQ(b->bytes[0], std::byte{2});
  // Receiving the last queued packet resets the event, even though neither packet has been
  // released yet.
  EXPECT_FALSE(readEventSet(*session));
  EXPECT_TRUE(isFailure(session->receivePacket().error(), FailureCode::noMoreItems));
  session->releaseReceivePacket(*a);
  session->releaseReceivePacket(*b);
}

TEST_F(MemorySessionTest, UnreleasedPacketsFillTheRing) {
  // 128 KiB of ring holds 85 packets of 1500 bytes (1504 with the length header).
  std::vector<ReceivedPacket> held;
  std::size_t accepted = 0;
  while (device->systemSend(bytesOf(1500, 3))) ++accepted;
  // Each packet takes 1500 + 4 bytes, and 131072 / 1504 rounds down to 87.
  EXPECT_EQ(accepted, kMinRingCapacity / 1504);
  auto one = session->receivePacket();
  ASSERT_TRUE(one);
  // Receiving moves the packet out of the queue but keeps its 1504 bytes charged, so the ring is
  // still full.
  EXPECT_FALSE(device->systemSend(bytesOf(1500, 3)));  // received but not released
  // The release frees exactly the room that the next packet of the same size needs.
  session->releaseReceivePacket(*one);
  EXPECT_TRUE(device->systemSend(bytesOf(1500, 3)));
}

TEST_F(MemorySessionTest, SendsReachTheSystemAndAFullRingOverflows) {
  EXPECT_TRUE(isFailure(session->allocateSendPacket(0).error(), FailureCode::invalidParameter));
  EXPECT_TRUE(isFailure(session->allocateSendPacket(kMaxIpPacketSize + 1).error(), FailureCode::invalidParameter));
  // A length that is not a multiple of 4: the ring is charged 8 bytes, but the system must get 3.
  auto packet = session->allocateSendPacket(3);
  ASSERT_TRUE(packet);
  // The bytes are written after allocation and must reach the system, so the packet has to refer
  // to the stored buffer.
  packet->bytes[0] = std::byte{0x45};
  ASSERT_FALSE(session->sendPacket(*packet));
  // Taking the packet also empties the send ring again, which the count below relies on.
  auto got = device->systemReceive();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 3u);
  EXPECT_EQ((*got)[0], std::byte{0x45});
  std::size_t sent = 0;
  for (;;) {
    auto next = session->allocateSendPacket(kMaxIpPacketSize);
    if (!next) {
      EXPECT_TRUE(isFailure(next.error(), FailureCode::bufferOverflow));
      break;
    }
    ASSERT_FALSE(session->sendPacket(*next));
    ++sent;
  }
  // With header, a 64 KiB packet takes 65540 bytes; two need 131080, which is 8 more than the ring
  // has.
  EXPECT_EQ(sent, 1u);  // one 64 KiB packet fits in 128 KiB, a second does not
  // Sending does not free ring space; only the system taking the packet does, and then the next
  // allocation succeeds.
  ASSERT_TRUE(device->systemReceive());
  EXPECT_TRUE(session->allocateSendPacket(kMaxIpPacketSize));
}

TEST_F(MemorySessionTest, EndingTheSessionOrClosingTheAdapterFailsLaterCalls) {
  // The fixture's session is still running, so a second one is refused.
  EXPECT_TRUE(isFailure(adapter->startSession(kMinRingCapacity).error(), FailureCode::busy));
  session->end();
  EXPECT_TRUE(isFailure(session->receivePacket().error(), FailureCode::handleEof));
  EXPECT_TRUE(isFailure(session->allocateSendPacket(10).error(), FailureCode::handleEof));
  EXPECT_FALSE(device->systemSend(bytesOf(10, 0)));
  // An ended session no longer counts as running, so the same handle can start another.
  auto again = adapter->startSession(kMinRingCapacity);
  ASSERT_TRUE(again);
  adapter->close();
  // Closing the adapter ends the session through the shared state, although the test still holds
  // the session object.
  EXPECT_TRUE(isFailure((*again)->receivePacket().error(), FailureCode::handleEof));
  EXPECT_FALSE(library.exists(kDefaultAdapterName));
}

TEST(MemoryAdapterLibrary, RingCapacityMustBeAPowerOfTwoInRange) {
  MemoryAdapterLibrary library;
  auto adapter = library.createAdapter("a", kTunnelType, std::nullopt);
  ASSERT_TRUE(adapter);
  // In order: zero, a power of two below the range, a value in range that is not a power of two,
  // and a power of two above the range.
  for (std::size_t capacity : {std::size_t{0}, kMinRingCapacity / 2, kMinRingCapacity + 4, kMaxRingCapacity * 2}) {
    EXPECT_TRUE(isFailure((*adapter)->startSession(capacity).error(), FailureCode::invalidParameter)) << capacity;
  }
  // 4194304 is 2 to the power 22. The refused attempts left no session behind, so this start is
  // not answered with busy.
  EXPECT_TRUE((*adapter)->startSession(4194304));
}

}  // namespace
}  // namespace korvel::platform::wintun
