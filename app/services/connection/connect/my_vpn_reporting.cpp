// Connect attempt reporting: one driver start fanned out to the trouble-shooter, the
// connection events, the speed tests and the per-attempt diagnostics, and kept as the last
// attempt record; a stale attempt reports nothing.

#include "app/services/api/zel_local_failure_code.h"
#include "app/services/autofix/autofix_trigger.h"
#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"
#include "app/services/draxo/facts/draxo_attempt_facts.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "app/services/quality/diagnostics/vpn_diagnostics.h"
#include "app/services/quality/events/connection_events.h"
#include "app/services/quality/speed/speed_test_scheduler.h"

namespace korvel::app {

using namespace my_vpn;

namespace {

// Success gives no code, which also clears the code an earlier failure left in the last attempt
// record. A failure without a detail is classified from empty text.
std::optional<std::string> failureCodeOf(const ConnectResult& result) {
  if (result.succeeded()) return std::nullopt;
  return zelLocalFailureCode(result.detail.value_or(""));
}

// The pending split summary of a started Draxo tunnel as the connection event's properties.
std::optional<toolkit::async::Future<json::Json>> splitSummaryProps(
    const std::optional<toolkit::async::Future<DraxoSplitSummary>>& summary) {
  if (!summary) return std::nullopt;
  return summary->then([](const DraxoSplitSummary& s) { return s.props(); });
}

// Every result that is neither a success nor a time-out counts as errored, so platformRejected and
// superseded land there too.
VpnAttemptOutcome outcomeOf(const ConnectResult& result) {
  if (result.succeeded()) return VpnAttemptOutcome::started;
  return result.reason == ConnectResultReason::timeout ? VpnAttemptOutcome::timedOut : VpnAttemptOutcome::errored;
}

}  // namespace

// Works in a fixed order: stale attempts are dropped, the last attempt record is written, then the
// receivers are told. The caller need not test currency first, because this method does.
void MyVPN::_reportConnectAttempt(ConnectAttempt attempt) {
  // An attempt without a currency test is treated as stale; calling the empty function would
  // throw.
  if (!attempt.scope.isCurrentNativeSession() || !attempt.isCurrent || !attempt.isCurrent()) return;
  // Null for every other driver, so the pointer also serves below as the test for a Draxo attempt.
  const auto draxo = std::dynamic_pointer_cast<DraxoVPNProtocol>(attempt.driver);
  // A company driver is bound to the account revision it was made under. After an account change
  // its result must not be recorded under the new account.
  if (draxo && draxo->corporateOrganizationId && draxo->accountRevision != accountRevisionNow()) return;

  const std::string protocol(backendName(attempt.kind));
  AutofixTrigger::recordConnect(protocol, attempt.result, attempt.serviceId);
  // The same id goes into the record, the connection event and the diagnostics, so the three can
  // be matched.
  const std::string attemptId = VpnDiagnostics::newAttemptId();

  // Every field set here is replaced together, so the record never mixes two reported attempts.
  ConnectionState::LastAttempt& last = state().lastAttempt;
  last._lastAttemptFailureCode = failureCodeOf(attempt.result);
  last._lastAttemptId = attemptId;
  last._lastAttemptServiceId = attempt.serviceId;
  last._lastAttemptProtocol = attempt.kind;
  last._lastAttemptAccountRevision = accountRevisionNow();
  last._lastAttemptAt = wallNow();
  last._lastAttemptResult = attempt.result;
  last._lastAttemptScope = attempt.scope;
  last._lastAttemptRevision = state().intentRevision;

  std::optional<CorporateConnectionBinding> company;
  // The company binding needs the current account revision, an owner, an organisation and a node
  // device. If one is absent, the event goes out without a binding.
  if (draxo && draxo->accountRevision == accountRevisionNow() && draxo->analyticsOwner &&
      draxo->corporateOrganizationId && draxo->nodeDeviceId) {
    company = CorporateConnectionBinding{attempt.serviceId, *draxo->corporateOrganizationId, *draxo->nodeDeviceId,
                                         *draxo->analyticsOwner};
  }
  const bool success = attempt.result.succeeded();
  // Draxo details depend on the outcome: connected quality and split summary go with a success,
  // error code and silent cut with a failure, while the port choice and facts go with both. Other
  // drivers send none of them, only an empty facts object.
  ConnectionEvents::connectAttempt({.scope = attempt.scope,
                                    .attemptId = attemptId,
                                    .analyticsOwner = attempt.analyticsOwner,
                                    .company = company,
                                    .detail = attempt.result.detail,
                                    .isCurrent = attempt.isCurrent,
                                    .stillThisAttempt = attempt.stillThisAttempt,
                                    .port = attempt.port,
                                    .protocol = protocol,
                                    .reason = std::string(connectResultReasonName(attempt.result.reason)),
                                    .serviceId = attempt.serviceId,
                                    .connectedQuality = draxo && success ? draxo->connectedQuality : std::nullopt,
                                    .splitSummary = draxo && success ? splitSummaryProps(draxo->splitSummary) : std::nullopt,
                                    .portChoice = draxo ? std::optional(DraxoAttemptFacts::portChoice(attempt.serviceId))
                                                        : std::nullopt,
                                    .errorCode = draxo && !success ? std::optional(DraxoAttemptFacts::errorCode(
                                                                         attempt.result.detail.value_or("")))
                                                                   : std::nullopt,
                                    .sshSilentCut = draxo && !success ? DraxoAttemptFacts::sshSilentCut(
                                                                            attempt.result.detail.value_or(""))
                                                                      : std::nullopt,
                                    .facts = draxo ? draxo->attemptFacts : json::Json::object(),
                                    .startedAt = attempt.startedAt,
                                    .success = success})
      .ignore();
  if (success) SpeedTestScheduler::onConnected(attempt.serviceId, protocol);

  std::function<bool()> alive;
  if (success) {
    // Reads the state when it is called, not now. For a WireGuard tunnel of "s1" it turns false
    // once the active service is "s2", the selected kind changes or a later rung starts. A missing
    // stillThisAttempt does not count against the tunnel. A failed attempt passes an empty
    // function instead.
    alive = [still = attempt.stillThisAttempt, serviceId = attempt.serviceId, kind = attempt.kind] {
      return (!still || still()) && state().activeServiceId == serviceId && state()._selectedProtocol == kind;
    };
  }
  VpnDiagnostics::reportAttempt({.scope = attempt.scope,
                                 .attemptId = attemptId,
                                 .outcome = outcomeOf(attempt.result),
                                 .analyticsOwner = attempt.analyticsOwner,
                                 .port = attempt.port,
                                 .detail = attempt.result.detail,
                                 .isCurrent = attempt.isCurrent,
                                 .protocol = protocol,
                                 .serviceId = attempt.serviceId,
                                 .stillAlive = std::move(alive)});
}

// Records a connect that failed before any driver start. Unlike _reportConnectAttempt it tests no
// currency, so the caller must, and it sends no connection event or diagnostics. The attempt id is
// therefore left untouched.
void MyVPN::_recordEarlyConnectFailure(ConnectResult result, EarlyConnectFailure attempt) {
  state().lastConnectResult = result;
  ConnectionState::LastAttempt& last = state().lastAttempt;
  last._lastAttemptResult = result;
  last._lastAttemptScope = attempt.scope;
  last._lastAttemptRevision = state().intentRevision;
  last._lastAttemptServiceId = attempt.serviceId;
  last._lastAttemptProtocol = attempt.kind;
  // Uses the revision the attempt was made under, which may differ from the current one by now.
  last._lastAttemptAccountRevision = attempt.accountRevision;
  last._lastAttemptAt = wallNow();
  last._lastAttemptFailureCode = zelLocalFailureCode(result.detail.value_or(""));
  // A connect the user did not ask for is recorded but not passed to the trouble-shooter.
  if (attempt.userInitiated) AutofixTrigger::recordConnect(std::string(backendName(attempt.kind)), result, attempt.serviceId);
}

}  // namespace korvel::app
