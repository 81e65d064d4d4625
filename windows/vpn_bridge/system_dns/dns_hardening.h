#pragma once

// The primary-adapter DNS hardening: while an outside tool's tunnel is up, the physical
// adapter's IPv4 name servers are "8.8.8.8" and "77.88.8.8". The tunnel's connect starts it
// in the background once its routes are in place; every undo waits for it first.
//
//   DnsHardeningTask task;                                   // a member of the bridge
//   task.Start(policy, kXrayHardeningDoneLine, log);        // beside the connect's worker
//   task.RestoreDNSSync(policy, log);                        // disconnect: wait, then undo
//
// The task touches the policy's DNS fields and the registry record without a lock; its
// handle is the synchronisation, so every other user calls RestoreDNSSync first.

#include <future>
#include <string>

#include "windows/vpn_bridge/log/bridge_log_sink.h"
#include "windows/vpn_bridge/system_dns/network_policy_state.h"

namespace korvel::runner::system_dns {

inline constexpr const char* kHardeningPrimaryServer = "8.8.8.8";
inline constexpr const char* kHardeningSecondaryServer = "77.88.8.8";

// The line each connect's task writes when it is done, whatever the result.
inline constexpr const char* kXrayHardeningDoneLine = "step8 (bg): primary-adapter DNS hardening done";
inline constexpr const char* kHysteriaHardeningDoneLine = "step7 (bg): primary-adapter DNS hardening done";
inline constexpr const char* kOpenVpnHardeningDoneLine = "ovpn step5 (bg): primary-adapter DNS hardening done";

// The task's body: the override with the two servers, then the done line.
void HardenPrimaryAdapterDns(NetworkPolicyState& policy, const std::string& doneLine, const BridgeLogSink& log);

class DnsHardeningTask {
 public:
  DnsHardeningTask() = default;
  // Waits for a task still running, as the bridge goes only after its shutdown did.
  ~DnsHardeningTask();
  DnsHardeningTask(const DnsHardeningTask&) = delete;
  DnsHardeningTask& operator=(const DnsHardeningTask&) = delete;

  // Runs the body on a thread of its own (never deferred); a previous task still running is
  // waited for before its handle is replaced.
  void Start(NetworkPolicyState& policy, std::string doneLine, BridgeLogSink log);

  // Waits for the latest task, logging before and after (nothing before the first task of
  // the run), then undoes the override. Always true.
  bool RestoreDNSSync(NetworkPolicyState& policy, const BridgeLogSink& log);

  bool started() const { return _task.valid(); }

 private:
  std::future<void> _task;
};

}  // namespace korvel::runner::system_dns
