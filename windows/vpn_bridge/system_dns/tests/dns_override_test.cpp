#include <gtest/gtest.h>

#include <variant>

#include "platform/win/errors/win32_error.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"
#include "windows/vpn_bridge/system_dns/dns_override_record.h"
#include "windows/vpn_bridge/system_dns/network_policy_state.h"
#include "windows/vpn_bridge/system_dns/startup_dns_restore.h"

namespace korvel::runner::system_dns {
namespace {

using testing::ipOf;
using testing::SimNetwork;
using Servers = std::vector<std::string>;
namespace pw = platform::win;
using pw::Win32Error;
constexpr auto kHklm = pw::RegistryHive::localMachine;

class DnsOverrideTest : public ::testing::Test {
 protected:
  std::optional<pw::RegistryValue> value(const char* name) { return net.simRegistry.read(kHklm, kProductKey, name); }
  std::optional<Servers> staticServers(pw::InterfaceLuid luid) {
    return net.simDns.interfaceSettings(luid)->staticServers;
  }
  // What a run leaves when it ends without undoing (a crash): the record stays.
  void crash(NetworkPolicyState& policy) { policy.dnsOverrideActive = false; }

  SimNetwork net;
  pw::InterfaceLuid eth = net.addEthernet();
};

// The record keeps whether the adapter's servers were automatic or a static list, and both
// the same run's undo and the next start-up's restore put back exactly that.
TEST_F(DnsOverrideTest, UndoPutsBackExactlyWhatTheAdapterHad) {
  struct Case {
    const char* name;
    std::optional<Servers> before;
    bool crashFirst;
  };
  const Case cases[] = {
      {"automatic, undone in the run", std::nullopt, false},
      {"static, undone in the run", Servers{"192.168.1.53", "1.0.0.1"}, false},
      {"automatic, restored at start-up", std::nullopt, true},
      {"static, restored at start-up", Servers{"192.168.1.53", "1.0.0.1"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) {
      ASSERT_EQ(net.dns->setInterfaceDnsSettings(
                    eth, {.flags = pw::kDnsSettingNameServer, .nameServer = "192.168.1.53,1.0.0.1"}),
                0u);
    } else {
      ASSERT_EQ(net.dns->setInterfaceDnsSettings(eth, {.flags = pw::kDnsSettingNameServer}), 0u);
    }
    {
      NetworkPolicyState policy(*net.ip, *net.registry, *net.dns);
      ASSERT_TRUE(policy.SaveDnsOverride("8.8.8.8", "77.88.8.8"));
      EXPECT_EQ(staticServers(eth), (Servers{"8.8.8.8", "77.88.8.8"}));
      EXPECT_EQ(value(kDnsOverrideValue),
                pw::RegistryValue(pw::RegistryBinary{'E', 't', 'h', 'e', 'r', 'n', 'e', 't'}));
      if (c.before) {
        EXPECT_EQ(value(kDnsOverrideServersValue), pw::RegistryValue(std::string("192.168.1.53,1.0.0.1")));
      } else {
        EXPECT_FALSE(value(kDnsOverrideServersValue));
      }
      if (c.crashFirst) {
        crash(policy);
      } else {
        EXPECT_TRUE(policy.RestoreHardenedDns());
      }
    }
    if (c.crashFirst) {
      NetworkPolicyState next(*net.ip, *net.registry, *net.dns);
      EXPECT_TRUE(RestoreDnsOverride(*net.registry, *net.ip, next.interfaceDns));
    }
    EXPECT_EQ(staticServers(eth), c.before);
    EXPECT_FALSE(value(kDnsOverrideValue));
    EXPECT_FALSE(value(kDnsOverrideServersValue));
  }
}

TEST_F(DnsOverrideTest, ASecondHardeningKeepsTheFirstAliasAndWhatTheAdapterHadBefore) {
  net.dns->setInterfaceDnsSettings(eth, {.flags = pw::kDnsSettingNameServer, .nameServer = "192.168.1.53"});
  NetworkPolicyState policy(*net.ip, *net.registry, *net.dns);
  ASSERT_TRUE(policy.SaveDnsOverride("8.8.8.8", "77.88.8.8"));
  // The default route moves to another adapter; the alias still names an interface.
  const auto wifi = net.addAdapter({.alias = "Wi-Fi", .ipv4Metric = 1}, "10.0.0.20", "10.0.0.1");
  ASSERT_TRUE(policy.SaveDnsOverride("8.8.8.8", "77.88.8.8"));
  EXPECT_EQ(policy.hardenedAdapterAlias, "Ethernet");
  EXPECT_FALSE(staticServers(wifi));
  policy.RestoreHardenedDns();
  EXPECT_EQ(staticServers(eth), (Servers{"192.168.1.53"}));
}

TEST_F(DnsOverrideTest, WithoutARegistryKeyTheOverrideIsStillUndoneInTheRun) {
  net.simRegistry.failKey(kHklm, kProductKey, code(Win32Error::accessDenied));
  NetworkPolicyState policy(*net.ip, *net.registry, *net.dns);
  EXPECT_TRUE(policy.SaveDnsOverride("8.8.8.8", "77.88.8.8"));
  EXPECT_TRUE(policy.dnsOverrideActive);
  EXPECT_FALSE(value(kDnsOverrideValue));
  EXPECT_EQ(DeleteDnsOverride(*net.registry), code(Win32Error::accessDenied));
  policy.RestoreHardenedDns();
  EXPECT_FALSE(staticServers(eth));
}

TEST_F(DnsOverrideTest, FailuresLeaveARecordOrNothing) {
  NetworkPolicyState policy(*net.ip, *net.registry, *net.dns);
  // Host names and IPv6 texts only: 87, no call made.
  EXPECT_EQ(policy.interfaceDns.SetInterfaceDnsServers(eth, {"dns.google", "2001:4860:4860::8888"}),
            code(Win32Error::invalidParameter));
  EXPECT_TRUE(net.simDns.setCalls().empty());

  // The setting refused: false, the record stays for the next start-up.
  net.simDns.failSet(eth, code(Win32Error::accessDenied));
  EXPECT_FALSE(policy.SaveDnsOverride("8.8.8.8", "77.88.8.8"));
  EXPECT_FALSE(policy.dnsOverrideActive);
  EXPECT_TRUE(value(kDnsOverrideValue));
  net.simDns.clearFailures();
  EXPECT_TRUE(RestoreDnsOverride(*net.registry, *net.ip, policy.interfaceDns));
  EXPECT_FALSE(value(kDnsOverrideValue));

  // An older system without SetInterfaceDnsSettings: every setting answers 127.
  SimNetwork old;
  const auto oldEth = old.addEthernet();
  old.simDns.setAvailable(pw::DnsFunction::setInterfaceDnsSettings, false);
  NetworkPolicyState oldPolicy(*old.ip, *old.registry, *old.dns);
  EXPECT_EQ(oldPolicy.interfaceDns.ClearInterfaceNameServers(oldEth), code(Win32Error::procNotFound));
  EXPECT_FALSE(oldPolicy.SaveDnsOverride("8.8.8.8", "77.88.8.8"));

  // No default route, no up interface, no "Ethernet": nothing written.
  SimNetwork bare;
  NetworkPolicyState barePolicy(*bare.ip, *bare.registry, *bare.dns);
  EXPECT_FALSE(barePolicy.SaveDnsOverride("8.8.8.8", "77.88.8.8"));
  EXPECT_FALSE(bare.simRegistry.read(kHklm, kProductKey, kDnsOverrideValue));
}

TEST_F(DnsOverrideTest, ClearingAVanishedInterfaceSucceeds) {
  NetworkPolicyState policy(*net.ip, *net.registry, *net.dns);
  const auto gone = net.addAdapter({.alias = "Gone"});
  net.sim.removeInterface(gone);
  EXPECT_EQ(policy.interfaceDns.ClearInterfaceNameServers(gone), 0u);
  EXPECT_EQ(policy.interfaceDns.ClearInterfaceDomainAndSearchList(gone), 0u);
  EXPECT_EQ(policy.interfaceDns.SetInterfaceNameServers(gone, "8.8.8.8"), code(Win32Error::notFound));
}

TEST_F(DnsOverrideTest, StartUpRestoreAppliesOnlyASoundRecord) {
  net.dns->setInterfaceDnsSettings(eth, {.flags = pw::kDnsSettingNameServer, .nameServer = "8.8.8.8"});
  struct Case {
    const char* name;
    std::optional<pw::RegistryValue> record;
    std::optional<pw::RegistryValue> servers;
    bool reset;
    std::optional<Servers> after;
  };
  auto bytes = [](std::string_view text) { return pw::RegistryValue{pw::RegistryBinary(text.begin(), text.end())}; };
  const Case cases[] = {
      {"no record", std::nullopt, std::nullopt, false, Servers{"8.8.8.8"}},
      {"a stray servers value", std::nullopt, pw::RegistryValue{std::string("1.1.1.1")}, false, Servers{"8.8.8.8"}},
      {"automatic", bytes("Ethernet"), std::nullopt, true, std::nullopt},
      {"static", bytes("Ethernet"), pw::RegistryValue{std::string("192.168.1.53,1.0.0.1")}, true,
       Servers{"192.168.1.53", "1.0.0.1"}},
      {"static list without an address", bytes("Ethernet"), pw::RegistryValue{std::string("dns.local")}, true,
       std::nullopt},
      {"an unknown adapter", bytes("Wi-Fi"), std::nullopt, false, Servers{"8.8.8.8"}},
      {"an ampersand", bytes("Ether&net"), std::nullopt, false, Servers{"8.8.8.8"}},
      {"a control byte", bytes("Ethernet\n"), std::nullopt, false, Servers{"8.8.8.8"}},
      {"empty", bytes(""), std::nullopt, false, Servers{"8.8.8.8"}},
      {"257 bytes", bytes(std::string(257, 'E')), std::nullopt, false, Servers{"8.8.8.8"}},
      {"more than 512 bytes", bytes(std::string(513, 'E')), std::nullopt, false, Servers{"8.8.8.8"}},
      {"a text, not bytes", pw::RegistryValue{std::string("Ethernet")}, std::nullopt, false, Servers{"8.8.8.8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    net.dns->setInterfaceDnsSettings(eth, {.flags = pw::kDnsSettingNameServer, .nameServer = "8.8.8.8"});
    net.simRegistry.createKey(kHklm, kProductKey);
    if (c.record) net.simRegistry.set(kHklm, kProductKey, kDnsOverrideValue, *c.record);
    if (c.servers) net.simRegistry.set(kHklm, kProductKey, kDnsOverrideServersValue, *c.servers);
    NetworkPolicyState policy(*net.ip, *net.registry, *net.dns);
    EXPECT_EQ(RestoreDnsOverride(*net.registry, *net.ip, policy.interfaceDns), c.reset);
    EXPECT_EQ(staticServers(eth), c.after);
    EXPECT_FALSE(value(kDnsOverrideValue));
    EXPECT_FALSE(value(kDnsOverrideServersValue));
  }
  SimNetwork fresh;  // no key at all
  NetworkPolicyState policy(*fresh.ip, *fresh.registry, *fresh.dns);
  EXPECT_FALSE(RestoreDnsOverride(*fresh.registry, *fresh.ip, policy.interfaceDns));
}

}  // namespace
}  // namespace korvel::runner::system_dns
