/*
 * Checks which D-Bus calls the Linux DNS port makes when systemd-resolved is on the bus. A private
 * bus carries a fake manager object that writes down each call as a line and answers it. The port
 * runs on a worker thread while the test's thread pumps events so that the fake can reply, and the
 * recorded lines are compared once the worker has ended. serve() has to come before the port is
 * made, since a bus without the service yields no port.
 */
#include <gtest/gtest.h>

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusVirtualObject>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include "platform/plugins/common/testing/private_bus.h"
#include "platform/win/dns/linux_dns.h"
#include "platform/win/dns/resolved_bus_types.h"
#include "platform/win/dns/resolved_resolver.h"
#include "platform/win/errors/win32_error.h"
#include "testing/support/peer.h"

namespace korvel::platform::win {
namespace {

using plugins::testing::application;
using plugins::testing::PrivateBus;
using plugins::testing::pumpUntil;

constexpr InterfaceLuid kTunnel{0x0035'0000'0700'0000};

std::optional<int> linkIndexOf(InterfaceLuid luid) {
  // This index is what the recorded lines show: a call for the tunnel reads "RevertLink 7".
  if (luid == kTunnel) return 7;
  return std::nullopt;
}

// resolved's manager object as far as the port uses it: every call is recorded as a line
// ("SetLinkDNS 7 10.8.0.1"); `refuse` names a method answered with NoSuchLink.
class FakeResolved final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // False tells Qt the message was not handled, so a call on another interface is not recorded.
    if (message.interface() != QLatin1String(kResolvedManager)) return false;
    const auto args = message.arguments();
    std::string line = message.member().toStdString();
    // These methods carry the link index as their first argument. Others, such as FlushCaches, are
    // recorded by name alone.
    if (message.member() == "SetLinkDNS" || message.member() == "SetLinkDomains" || message.member() == "RevertLink") {
      line += " " + std::to_string(args.value(0).toInt());
    }
    if (message.member() == "SetLinkDNS") {
      QList<ResolvedAddress> addresses;
      // A list of structures arrives still packed in a QDBusArgument and has to be streamed out
      // into the typed list.
      args.value(1).value<QDBusArgument>() >> addresses;
      for (const auto& a : addresses) {
        // Sized for the longest IPv6 text, so an address of either family fits.
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(a.family, a.address.constData(), text, sizeof text);
        line += " " + std::string(text);
      }
    } else if (message.member() == "SetLinkDomains") {
      QList<ResolvedDomain> domains;
      args.value(1).value<QDBusArgument>() >> domains;
      // A routing-only domain gets a mark, so a port that sent one where a search domain is
      // expected would fail the comparison.
      for (const auto& d : domains) line += " " + d.name.toStdString() + (d.routeOnly ? "(route)" : "");
    }
    // Recorded before the answer is chosen, so a refused call is in the list as well.
    calls.push_back(line);
    if (message.member() == refuse) {
      connection.send(message.createErrorReply("org.freedesktop.resolve1.NoSuchLink", "no such link"));
    } else {
      connection.send(message.createReply());
    }
    return true;
  }

  std::vector<std::string> calls;
  QString refuse;
};

class ResolvedDnsTest : public ::testing::Test {
 protected:
  // The application object and the bus types come first, before any connection is made. The fake
  // gets a named connection of its own, apart from the one the port opens by address.
  void SetUp() override {
    application();
    registerResolvedBusTypes();
    if (!bus.start()) KORVEL_PEER_UNAVAILABLE("dbus-daemon did not start");
    peer = QDBusConnection::connectToBus(bus.address, "fake-resolved");
    ASSERT_TRUE(peer.isConnected());
  }
  // The fake is declared after the connection and so destroyed before it. It is unregistered here,
  // while it still exists.
  void TearDown() override {
    peer.unregisterObject(kResolvedPath);
    QDBusConnection::disconnectFromBus("fake-resolved");
  }

  // The object goes up before the name, so whoever sees the service on the bus finds the object
  // already there.
  void serve() {
    ASSERT_TRUE(peer.registerVirtualObject(kResolvedPath, &resolved, QDBusConnection::SingleNode));
    ASSERT_TRUE(peer.registerService(kResolvedService));
  }

  // Runs body on a worker thread, as the bridge calls the port, while this thread serves the
  // fake's calls.
  void offThread(const std::function<void()>& body) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      body();
      done = true;
    });
    // The port's calls wait for replies that this thread has to produce, so it pumps events
    // instead of going straight to join. The flag is atomic because the worker sets it while this
    // thread polls it.
    const bool finished = pumpUntil([&] { return done.load(); });
    worker.join();
    EXPECT_TRUE(finished);
  }

  PrivateBus bus;
  QDBusConnection peer{QString()};
  FakeResolved resolved;
};

TEST_F(ResolvedDnsTest, TheTunnelsSettingsGoToItsLinkAndClearingRevertsIt) {
  serve();
  offThread([&] {
    auto dns = makeLinuxDnsPort({.linkIndexOf = linkIndexOf, .busAddress = bus.address.toStdString()});
    ASSERT_NE(dns, nullptr);
    EXPECT_EQ(dns->setInterfaceDnsSettings(kTunnel, {.flags = kDnsSettingNameServer | kDnsSettingDomain,
                                                     .domain = "corp.example",
                                                     .nameServer = "10.8.0.1,10.8.0.2"}),
              0u);
    // Only the search list is flagged, yet the port sends the link's whole state again: the same
    // two servers, then "corp.example a.example" with the domain in front.
    EXPECT_EQ(dns->setInterfaceDnsSettings(kTunnel, {.flags = kDnsSettingSearchList, .searchList = "a.example"}), 0u);
    EXPECT_TRUE(dns->flushResolverCache());
    // Clearing the three members leaves the link with nothing, and the port answers with one
    // RevertLink in place of two calls with empty lists.
    EXPECT_EQ(dns->setInterfaceDnsSettings(kTunnel, {.flags = kDnsSettingNameServer | kDnsSettingDomain |
                                                              kDnsSettingSearchList}),
              0u);
  });
  EXPECT_EQ(resolved.calls, (std::vector<std::string>{
                                "SetLinkDNS 7 10.8.0.1 10.8.0.2",
                                "SetLinkDomains 7 corp.example",
                                "SetLinkDNS 7 10.8.0.1 10.8.0.2",
                                "SetLinkDomains 7 corp.example a.example",
                                "FlushCaches",
                                "RevertLink 7",
                            }));
}

TEST_F(ResolvedDnsTest, ARefusedLinkKeepsNothing) {
  serve();
  resolved.refuse = "SetLinkDNS";
  offThread([&] {
    auto dns = makeLinuxDnsPort({.linkIndexOf = linkIndexOf, .busAddress = bus.address.toStdString()});
    ASSERT_NE(dns, nullptr);
    // The fake's NoSuchLink error comes out as notFound.
    EXPECT_EQ(dns->setInterfaceDnsSettings(kTunnel, {.flags = kDnsSettingNameServer, .nameServer = "10.8.0.1"}),
              code(Win32Error::notFound));
    InterfaceDnsSettings read;
    // The link still has an index, so reading succeeds. The empty server list shows that the
    // refused address was not kept.
    EXPECT_EQ(dns->getInterfaceDnsSettings(kTunnel, read), 0u);
    EXPECT_EQ(read.nameServer, "");
  });
}

TEST_F(ResolvedDnsTest, WithoutResolvedOnTheBusThereIsNoResolvedForm) {
  // serve() is left out: the bus can be reached, but nobody owns the service's name.
  offThread([&] {
    EXPECT_EQ(makeLinuxDnsPort({.linkIndexOf = linkIndexOf, .busAddress = bus.address.toStdString()}), nullptr);
  });
  EXPECT_TRUE(resolved.calls.empty());
}

}  // namespace
}  // namespace korvel::platform::win
