/*
 * Turns a service into an activity stamped with the current time, then maps that activity to text
 * keys, a timing line and a colour. The views take one activity from vpnActivityOf per build and
 * pass it to the other functions, so title, timing and accent agree on one moment. Nothing is
 * cached here, so a later time shows only when a caller asks again.
 */
#include "app/widgets/home/operations/operation_texts.h"

#include "app/services/protocols/vpn_protocol_factory.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

namespace {

// The current executor's clock comes first, so views run on a test's virtual clock follow that
// time; the system clock serves calls made with no current executor.
time::MicroTime nowOnPageClock() {
  if (toolkit::async::Executor* e = toolkit::async::Executor::current()) return time::toMicroTime(e->clock().wallNow());
  return time::toMicroTime(time::SystemClock::instance().wallNow());
}

}  // namespace

std::optional<VpnActivity> vpnActivityOf(const ActiveService& service) {
  return VpnActivity::of(service, VPNProtocolFactory::hasAnyConfiguredProtocol(service), nowOnPageClock());
}

std::string operationTitleKey(const VpnActivity& activity) {
  // Set-up is settled before the switch: a reinstall keeps its own title there, and the other
  // kinds share the provisioning one.
  if (activity.isProvisioning) {
    return activity.kind == ServiceOperationKind::reinstall ? "op_title_reinstall" : "op_title_provisioning";
  }
  switch (activity.kind) {
    case ServiceOperationKind::restart: return "op_title_restart";
    case ServiceOperationKind::redeploy: return "op_title_redeploy";
    case ServiceOperationKind::reinstall: return "op_title_reinstall";
    case ServiceOperationKind::changeLocation: return "op_title_change_location";
    case ServiceOperationKind::changeIp: return "op_title_change_ip";
    case ServiceOperationKind::other: break;
  }
  return "op_title_other";
}

std::string operationDetailKey(const VpnActivity& activity) {
  // The second test also guards the dereference below, as an activity may carry no operation.
  if (activity.isProvisioning || !activity.operation) return "op_provisioning_detail";
  return activity.operation->messageKey();
}

std::optional<std::string> operationTimingLine(const VpnActivity& activity, const toolkit::l10n::Localizations& texts) {
  using toolkit::l10n::Args;
  // The order decides the line: time left wins, then lateness, then plain elapsed time when there
  // is no estimate.
  if (std::optional<std::chrono::minutes> left = activity.remaining()) {
    return texts.tr("op_remaining", Args::positional({formatProvisioningWait(*left, texts)}));
  }
  if (!activity.elapsed) return std::nullopt;
  const std::string elapsed = formatProvisioningWait(*activity.elapsed, texts);
  if (activity.late()) {
    const bool provisioningWithEstimate = activity.isProvisioning && activity.expected > ActivityDuration::zero();
    return texts.tr(provisioningWithEstimate ? "op_provisioning_late" : "op_late", Args::positional({elapsed}));
  }
  if (activity.expected == ActivityDuration::zero()) return texts.tr("vpn_provisioning_elapsed", {{"time", elapsed}});
  // There is an estimate, but neither time left nor lateness applies, so the view shows no timing.
  return std::nullopt;
}

toolkit::ui::Color operationAccent(const VpnActivity& activity) {
  return activity.late() ? kOperationLateAccent : kOperationAccent;
}

std::string formatProvisioningWait(ActivityDuration wait, const toolkit::l10n::Localizations& texts) {
  // The cast cuts partial minutes, so 59 s reads as 0 min. For 25 h the total is 1500 minutes:
  // 1500 / 1440 gives 1 day and 25 % 24 gives 1 hour.
  const auto minutesTotal = std::chrono::duration_cast<std::chrono::minutes>(std::max(wait, ActivityDuration::zero()));
  const long long days = minutesTotal.count() / (24 * 60);
  const long long hours = (minutesTotal.count() / 60) % 24;
  const long long minutes = minutesTotal.count() % 60;
  const std::string dayUnit = texts.tr("vpn_provisioning_days_short");
  const std::string hourUnit = texts.tr("sharing_hours_short");
  const std::string minuteUnit = texts.tr("sharing_minutes_short");
  if (days > 0) {
    std::string out = std::to_string(days) + " " + dayUnit;
    if (hours != 0) out += " " + std::to_string(hours) + " " + hourUnit;
    return out;
  }
  if (hours > 0) {
    std::string out = std::to_string(hours) + " " + hourUnit;
    if (minutes != 0) out += " " + std::to_string(minutes) + " " + minuteUnit;
    return out;
  }
  return std::to_string(minutes) + " " + minuteUnit;
}

}  // namespace korvel::app
