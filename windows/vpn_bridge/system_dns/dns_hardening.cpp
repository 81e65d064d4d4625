#include "windows/vpn_bridge/system_dns/dns_hardening.h"

#include <utility>

namespace korvel::runner::system_dns {

void HardenPrimaryAdapterDns(NetworkPolicyState& policy, const std::string& doneLine,
                             const BridgeLogSink& log) {
  policy.SaveDnsOverride(kHardeningPrimaryServer, kHardeningSecondaryServer);
  if (log) log(doneLine);
}

DnsHardeningTask::~DnsHardeningTask() {
  if (_task.valid()) _task.wait();
}

void DnsHardeningTask::Start(NetworkPolicyState& policy, std::string doneLine, BridgeLogSink log) {
  if (_task.valid()) _task.wait();
  _task = std::async(std::launch::async, [&policy, line = std::move(doneLine), sink = std::move(log)] {
    HardenPrimaryAdapterDns(policy, line, sink);
  });
}

bool DnsHardeningTask::RestoreDNSSync(NetworkPolicyState& policy, const BridgeLogSink& log) {
  if (_task.valid()) {
    if (log) log("RestoreDNSSync: waiting for in-flight DNS setup");
    _task.wait();
    if (log) log("RestoreDNSSync: bg DNS setup completed");
  }
  return policy.RestoreHardenedDns();
}

}  // namespace korvel::runner::system_dns
