#include "platform/wintun/failure.h"
#include "platform/wintun/ring_budget.h"
#include "platform/wintun/tun_adapter_library.h"
#include "testing/support/peer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::platform::wintun {
namespace {

// A name no other test process uses at the same time.
std::string uniqueName(const char* tag) { return std::string("kvw") + tag + std::to_string(::getpid() % 1000000); }

// The system's queue towards the interface's reader, in packets (none when unreadable).
long queueLength(const std::string& name) {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  const bool read = control >= 0 && ::ioctl(control, SIOCGIFTXQLEN, &request) == 0;
  if (control >= 0) ::close(control);
  return read ? request.ifr_qlen : -1;
}

bool linkIsUp(const std::string& name) {
  const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, name.c_str(), IFNAMSIZ - 1);
  const bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &request) == 0 && (request.ifr_flags & IFF_UP) != 0;
  if (control >= 0) ::close(control);
  return up;
}

TEST(TunAdapterLibrary, CreatesALayerThreeDeviceThatLivesWithItsHandle) {
  TunAdapterLibrary library;
  const std::string name = uniqueName("a");
  EXPECT_TRUE(isFailure(library.openAdapter(name).error(), FailureCode::fileNotFound));
  auto adapter = library.createAdapter(name, kTunnelType, std::nullopt);
  if (!adapter) KORVEL_PEER_UNAVAILABLE("cannot create a TUN device: " + adapter.error().message());
  const unsigned index = ::if_nametoindex(name.c_str());
  ASSERT_NE(index, 0u);
  EXPECT_EQ((*adapter)->luid(), (Luid{53} << 48) | (Luid{index} << 24));
  EXPECT_EQ((*adapter)->interfaceName(), name);
  // Held by us: neither a second creation nor an open can take it.
  EXPECT_TRUE(isFailure(library.createAdapter(name, kTunnelType, std::nullopt).error(), FailureCode::alreadyExists));
  EXPECT_TRUE(isFailure(library.openAdapter(name).error(), FailureCode::alreadyExists));

  constexpr std::size_t kRing = 0x400000;
  auto session = (*adapter)->startSession(kRing);
  ASSERT_TRUE(session) << session.error();
  // The session brought the link up (the kernel may now send its own neighbour packets), and
  // the system queues as many packets towards it as its ring holds full-size ones.
  EXPECT_TRUE(linkIsUp(name));
  EXPECT_EQ(queueLength(name), static_cast<long>(queuedPacketsFor(kRing)));
  EXPECT_TRUE(isFailure((*adapter)->startSession(kMinRingCapacity).error(), FailureCode::busy));
  (*session)->end();
  EXPECT_TRUE(isFailure((*session)->receivePacket().error(), FailureCode::handleEof));
  EXPECT_TRUE(isFailure((*session)->allocateSendPacket(40).error(), FailureCode::handleEof));
  // A new session may start once the last one ended.
  EXPECT_TRUE((*adapter)->startSession(kMinRingCapacity));

  (*adapter)->close();
  EXPECT_EQ(::if_nametoindex(name.c_str()), 0u);
}

TEST(TunAdapterLibrary, MapsProductNamesToInterfaceNames) {
  TunAdapterLibrary library;
  const std::string name = "KorvelVPN test " + std::to_string(::getpid());
  auto adapter = library.createAdapter(name, kTunnelType, std::nullopt);
  if (!adapter) KORVEL_PEER_UNAVAILABLE("cannot create a TUN device: " + adapter.error().message());
  EXPECT_EQ((*adapter)->name(), name);
  EXPECT_NE(::if_nametoindex((*adapter)->interfaceName().c_str()), 0u);
}

}  // namespace
}  // namespace korvel::platform::wintun
