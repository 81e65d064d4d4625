#include "windows/vpn_bridge/system_dns/dns_hardening.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/win/sim/sim_waits.h"
#include "windows/vpn_bridge/routes/tests/sim_network.h"
#include "windows/vpn_bridge/system_dns/dns_override_record.h"

namespace korvel::runner::system_dns {
namespace {

using namespace std::chrono_literals;
using testing::SimNetwork;
using Lines = std::vector<std::string>;
namespace pw = platform::win;

// A registry whose write of the override record takes `delay` of virtual time, so a
// hardening task is caught between scheduling and applying.
class SlowRecordRegistry final : public pw::RegistryPort {
 public:
  SlowRecordRegistry(pw::RegistryPort& inner, pw::sim::SimWaits& waits, time::Duration delay)
      : _inner(inner), _waits(waits), _delay(delay) {}
  std::optional<std::uint32_t> readDword(pw::RegistryHive h, const std::string& k,
                                         const std::string& n) const override {
    return _inner.readDword(h, k, n);
  }
  std::optional<std::string> readString(pw::RegistryHive h, const std::string& k, const std::string& n) const override {
    return _inner.readString(h, k, n);
  }
  std::optional<std::vector<std::string>> readMultiString(pw::RegistryHive h, const std::string& k,
                                                          const std::string& n) const override {
    return _inner.readMultiString(h, k, n);
  }
  std::uint32_t openKey(pw::RegistryHive h, const std::string& k, bool write) const override {
    return _inner.openKey(h, k, write);
  }
  pw::RegistryQuery queryValue(pw::RegistryHive h, const std::string& k, const std::string& n,
                               std::size_t bytes) const override {
    return _inner.queryValue(h, k, n, bytes);
  }
  std::uint32_t setValue(pw::RegistryHive h, const std::string& k, const std::string& n, pw::RegistryValue v) override {
    if (n == kDnsOverrideValue) _waits.sleepFor(_delay);
    return _inner.setValue(h, k, n, std::move(v));
  }
  std::uint32_t deleteValue(pw::RegistryHive h, const std::string& k, const std::string& n) override {
    return _inner.deleteValue(h, k, n);
  }

 private:
  pw::RegistryPort& _inner;
  pw::sim::SimWaits& _waits;
  time::Duration _delay;
};

class BridgeLog {
 public:
  BridgeLogSink sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(_mutex);
      _lines.push_back(line);
    };
  }
  Lines lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
  }
  bool awaitLines(std::size_t count) const {
    for (int i = 0; i < 2000; ++i) {
      if (lines().size() >= count) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }

 private:
  mutable std::mutex _mutex;
  Lines _lines;
};

TEST(DnsHardening, ADisconnectRightAfterTheConnectWaitsForTheTaskAndLeavesNoOverride) {
  SimNetwork net;
  const auto eth = net.addEthernet();
  auto& waits = net.host.facet<pw::sim::SimWaits>();
  SlowRecordRegistry registry(*net.registry, waits, 300ms);
  NetworkPolicyState policy(*net.ip, registry, *net.dns);
  DnsHardeningTask task;
  BridgeLog log;
  const auto start = net.clock.now();

  EXPECT_TRUE(task.RestoreDNSSync(policy, log.sink()));  // before any hardening: no lines
  EXPECT_TRUE(log.lines().empty());

  task.Start(policy, kXrayHardeningDoneLine, log.sink());
  ASSERT_TRUE(waits.awaitParked(1));  // writing the record
  std::thread disconnect([&] {
    pw::sim::SimWaits::WaitScope scope(waits);
    task.RestoreDNSSync(policy, log.sink());
  });
  ASSERT_TRUE(log.awaitLines(1));
  EXPECT_EQ(log.lines(), (Lines{"RestoreDNSSync: waiting for in-flight DNS setup"}));
  net.clock.advance(300ms);
  disconnect.join();

  EXPECT_EQ(log.lines(),
            (Lines{"RestoreDNSSync: waiting for in-flight DNS setup", "step8 (bg): primary-adapter DNS hardening done",
                   "RestoreDNSSync: bg DNS setup completed"}));
  Lines calls;
  for (const auto& call : net.simDns.setCalls()) {
    calls.push_back(std::to_string((call.at - start) / 1ms) + " ms: \"" + call.settings.nameServer + "\"");
  }
  EXPECT_EQ(calls, (Lines{"300 ms: \"8.8.8.8,77.88.8.8\"", "300 ms: \"\""}));
  EXPECT_FALSE(net.simDns.interfaceSettings(eth)->staticServers);
  EXPECT_FALSE(net.simRegistry.read(pw::RegistryHive::localMachine, kProductKey, kDnsOverrideValue));
  EXPECT_FALSE(policy.dnsOverrideActive);
}

TEST(DnsHardening, ATaskLongFinishedIsStillWaitedForWithBothLines) {
  SimNetwork net;
  const auto eth = net.addEthernet();
  NetworkPolicyState policy(*net.ip, *net.registry, *net.dns);
  DnsHardeningTask task;
  BridgeLog log;
  task.Start(policy, kOpenVpnHardeningDoneLine, log.sink());
  ASSERT_TRUE(log.awaitLines(1));
  EXPECT_EQ(net.simDns.effectiveServers(eth), (Lines{"8.8.8.8", "77.88.8.8"}));
  task.Start(policy, kHysteriaHardeningDoneLine, log.sink());  // waits for the first
  ASSERT_TRUE(log.awaitLines(2));
  EXPECT_TRUE(task.RestoreDNSSync(policy, log.sink()));
  EXPECT_EQ(
      log.lines(),
      (Lines{"ovpn step5 (bg): primary-adapter DNS hardening done", "step7 (bg): primary-adapter DNS hardening done",
             "RestoreDNSSync: waiting for in-flight DNS setup", "RestoreDNSSync: bg DNS setup completed"}));
  EXPECT_FALSE(net.simDns.interfaceSettings(eth)->staticServers);
}

}  // namespace
}  // namespace korvel::runner::system_dns
