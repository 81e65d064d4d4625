// What the home screen's connection check, the trouble-shooter and the assistant read back of
// the last connect attempt: which kind a check tests, the attempt's result while it is
// recent (600 s) and still of this account and intent, the free session it concerns, and
// the assistant's local failure context.

#include "app/services/connection/my_vpn.h"
#include "app/services/connection/my_vpn_support.h"

namespace korvel::app {

namespace {

constexpr time::Duration kAttemptFreshness = std::chrono::seconds(600);

bool isFreeId(const std::string& id) { return id.starts_with("free:"); }

}  // namespace

std::optional<std::string> MyVPN::latestFreeSessionId() {
  for (const std::optional<std::string>* id : {&state().activeServiceId, &state().lastAttempt._lastAttemptServiceId}) {
    if (*id && isFreeId(**id) && **id != "free:saved") return **id;
  }
  return std::nullopt;
}

bool MyVPN::_sameServiceOrFree(const std::string& id, const std::optional<std::string>& other) {
  if (!other) return false;
  if (id == *other) return true;
  if (isFreeId(id)) return isFreeId(*other);
  return false;
}

VPNProtocolType MyVPN::connectionCheckProtocol(const ActiveService* service, VPNProtocolType kind) {
  if (service == nullptr) return kind;
  if (service->splitTunneling() || corporateConnectUsesDraxo(*service, kind)) return VPNProtocolType::korvelDraxo;
  return kind;
}

std::optional<ConnectResult> MyVPN::connectionCheckResultFor(const std::string& serviceId, VPNProtocolType kind) {
  const ConnectionState::LastAttempt& last = state().lastAttempt;
  if (serviceId.empty() || !_sameServiceOrFree(serviceId, last._lastAttemptServiceId)) return std::nullopt;
  if (last._lastAttemptProtocol != kind) return std::nullopt;
  if (!last._lastAttemptScope || !last._lastAttemptScope->isCurrentNativeSession()) return std::nullopt;
  if (last._lastAttemptRevision != state().intentRevision) return std::nullopt;
  if (!last._lastAttemptAt) return std::nullopt;
  const time::Duration age = my_vpn::wallNow() - *last._lastAttemptAt;
  if (age < time::Duration::zero() || age >= kAttemptFreshness) return std::nullopt;
  return last._lastAttemptResult;
}

std::map<std::string, std::string> MyVPN::zelLocalFailureContext(const std::string& tunnelStatus) {
  const ConnectionState::LastAttempt& last = state().lastAttempt;
  if (tunnelStatus == "connected" || !last._lastAttemptFailureCode ||
      last._lastAttemptProtocol != state()._selectedProtocol ||
      last._lastAttemptAccountRevision != my_vpn::accountRevisionNow() || !last._lastAttemptAt ||
      my_vpn::wallNow() - *last._lastAttemptAt > kAttemptFreshness) {
    return {};
  }
  std::map<std::string, std::string> context{{"error_code", *last._lastAttemptFailureCode},
                                             {"attempt_id", last._lastAttemptId.value_or("")}};
  if (last._lastAttemptServiceId) context["service_id"] = *last._lastAttemptServiceId;
  return context;
}

toolkit::async::Future<std::optional<bool>> MyVPN::tunnelUpNow() {
  toolkit::async::Completer<std::optional<bool>> done;
  status({.preserveUnknown = true}).onComplete([done](const toolkit::async::Future<ConnectionStatus>& answered) {
    if (std::exception_ptr error = answered.error()) {
      done.completeError(error);
      return;
    }
    const ConnectionStatus now = answered.value();
    if (now == ConnectionStatus::connected) {
      done.complete(true);
    } else if (now == ConnectionStatus::disconnected) {
      done.complete(false);
    } else {
      done.complete(std::nullopt);
    }
  });
  return done.future();
}

}  // namespace korvel::app
