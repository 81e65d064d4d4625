/*
 * Turns the facts of a check into an outcome, the text key of a local fix and the name of a failed
 * step. evaluate is a ladder of early returns: the order of its rules is the policy, and a later
 * rule relies on the earlier ones not having applied. Its first rule asks localRecoveryKey, which
 * reads the connect result through localKeyOf. connectionCheckFailedStep walks the same facts in
 * an order of its own, so the step it names need not be the one behind the verdict.
 */
#include "app/services/quality/connection_check/connection_verdict.h"

#include <string_view>

#include "app/services/api/zel_local_failure_code.h"
#include "app/services/draxo/failure/draxo_customer_message.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

// Matches the code alone or followed by a colon: "ROUTES_NOT_APPLIED: metric" does,
// "ROUTES_NOT_APPLIEDX" does not. The size test keeps detail[code.size()] in range.
bool isOrBeginsWithCode(std::string_view detail, std::string_view code) {
  return detail == code || (detail.size() > code.size() && detail.starts_with(code) && detail[code.size()] == ':');
}

// The key of a local fix that a failed connect's result names, or none.
std::optional<std::string> localKeyOf(const ConnectResult& result) {
  // Copied into a string because value_or returns a temporary that is gone after this statement.
  const std::string detail(text::trim(result.detail.value_or("")));
  // Has to come before the invalidConfig rule, which would otherwise give these failures a device
  // fix.
  if (detail.starts_with("free_error:") || detail == "FREE access could not be renewed") return std::nullopt;
  if (result.reason == ConnectResultReason::invalidConfig) return "autofix_body_device_generic";
  if (isOrBeginsWithCode(detail, "VPN_CONFIG_SAVE_FAILED")) return "autofix_body_device_generic";
  if (detail == "VPN permission denied") return "autofix_body_device_permission";
  if (DraxoCustomerMessage::adapterBusy(detail)) return "windows_adapter_busy";
  if (std::optional<std::string> key = DraxoCustomerMessage::profileRejectedKey(detail)) return key;
  if (isOrBeginsWithCode(detail, "ROUTES_NOT_APPLIED")) return "connection_check_advice_reconnect";
  const std::optional<std::string> code = zelLocalFailureCode(detail);
  if (!code) return std::nullopt;
  if (*code == "SYSTEM_EXTENSION_APP_LOCATION") return "macos_move_to_applications";
  if (*code == "SYSTEM_EXTENSION_APPROVAL_REQUIRED") return "macos_system_extension_approval_required";
  if (*code == "SYSTEM_EXTENSION_ERROR") return "macos_system_extension_failed";
  if (*code == "VPN_PERMISSION_DENIED") return "autofix_body_device_permission";
  if (*code == "DRAXO_NATIVE_UNAVAILABLE") return "draxo_native_unavailable";
  if (*code == "DRAXO_DEVICE_KEY_UNAVAILABLE") return "autofix_body_device_key";
  if (*code == "DRAXO_START_DECLINED") return "draxo_start_declined";
  return std::nullopt;
}

// Another protocol, another location, or support.
ConnectionCheckAdvice alternative(const ConnectionCheckFacts& f) {
  if (f.draxoOffered && !f.usingDraxo) return ConnectionCheckAdvice::switchToDraxo;
  if (f.locationChangeOffered) return ConnectionCheckAdvice::changeLocation;
  return ConnectionCheckAdvice::contactSupport;
}

// An unknown state does not count as not ready, so a check that learned nothing about the adapter
// can still end in working.
bool adapterNotReady(TunnelAdapterState state) {
  return state == TunnelAdapterState::noAddress || state == TunnelAdapterState::noDns;
}

}  // namespace

std::optional<std::string> ConnectionCheckFacts::localRecoveryKey() const {
  if (tunnel != StepResult::failed || !connectFailed()) return std::nullopt;
  // Without a result only the hint said the connect failed: there is no reason or detail to read.
  if (!connectResult) return std::nullopt;
  return localKeyOf(*connectResult);
}

ConnectionCheckOutcome evaluate(const ConnectionCheckFacts& f) {
  const bool withoutVpnFailed = f.withoutVpn == StepResult::failed;
  const bool tunnelFailed = f.tunnel == StepResult::failed;
  const bool tunnelPassed = f.tunnel == StepResult::passed;
  // Without internet and without a link the fix has to wait: the device's own network is then the
  // first thing to repair.
  if (f.vpnSelected && tunnelFailed && f.localRecoveryKey() && (!withoutVpnFailed || f.deviceLinkUp)) {
    return {ConnectionVerdict::tunnelNotUp, ConnectionCheckAdvice::contactSupport};
  }
  if (withoutVpnFailed && !f.deviceLinkUp) return kCheckNoDeviceInternet;
  if (withoutVpnFailed) {
    return {ConnectionVerdict::networkRestricted, f.connectFailed() ? alternative(f) : ConnectionCheckAdvice::connect};
  }
  // A tunnel that passed without a selection goes on to the rules below.
  if (!f.vpnSelected && !tunnelPassed) return kCheckNoVpnSelected;
  if (tunnelFailed) {
    return {ConnectionVerdict::tunnelNotUp, f.connectFailed() ? alternative(f) : ConnectionCheckAdvice::connect};
  }
  if (tunnelPassed && adapterNotReady(f.adapter)) return kCheckAdapterNotReady;
  if (tunnelPassed && f.splitOthersDirect) return kCheckSplitOthersDirect;
  if (tunnelPassed && f.leak == LeakStatus::detected) return kCheckBypassesVpn;
  if (f.egress == StepResult::failed) return {ConnectionVerdict::noEgress, alternative(f)};
  if (f.dns == StepResult::failed && f.dnsOwnOnly) return {ConnectionVerdict::dnsBlocked, ConnectionCheckAdvice::reconnect};
  if (f.dns == StepResult::failed) return {ConnectionVerdict::dnsBlocked, alternative(f)};
  // All three steps must have passed here; one skipped step, such as DNS, makes the check
  // inconclusive.
  if (tunnelPassed && f.dns == StepResult::passed && f.egress == StepResult::passed) return kCheckWorking;
  return kCheckInconclusive;
}

std::optional<std::string> connectionCheckFailedStep(const ConnectionCheckFacts& f) {
  if (f.withoutVpn == StepResult::failed) return "without_vpn";
  if (f.tunnel == StepResult::failed) return "tunnel";
  if (f.adapter == TunnelAdapterState::noAddress) return "adapter_ipv4";
  if (f.adapter == TunnelAdapterState::noDns) return "adapter_dns";
  if (f.leak == LeakStatus::detected) return "routes";
  if (f.egress == StepResult::failed) return "egress";
  if (f.dns == StepResult::failed) return "dns";
  return std::nullopt;
}

}  // namespace korvel::app
