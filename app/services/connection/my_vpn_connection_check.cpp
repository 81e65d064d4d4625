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
  for (const std::optional<std::string>* id : {&activeServiceId, &_lastAttemptServiceId}) {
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
  if (serviceId.empty() || !_sameServiceOrFree(serviceId, _lastAttemptServiceId)) return std::nullopt;
  if (_lastAttemptProtocol != kind) return std::nullopt;
  if (!_lastAttemptScope || !_lastAttemptScope->isCurrentNativeSession()) return std::nullopt;
  if (_lastAttemptRevision != intentRevision) return std::nullopt;
  if (!_lastAttemptAt) return std::nullopt;
  const time::Duration age = my_vpn::wallNow() - *_lastAttemptAt;
  if (age < time::Duration::zero() || age >= kAttemptFreshness) return std::nullopt;
  return _lastAttemptResult;
}

std::map<std::string, std::string> MyVPN::zelLocalFailureContext(const std::string& tunnelStatus) {
  if (tunnelStatus == "connected" || !_lastAttemptFailureCode || _lastAttemptProtocol != _selectedProtocol ||
      _lastAttemptAccountRevision != my_vpn::accountRevisionNow() || !_lastAttemptAt ||
      my_vpn::wallNow() - *_lastAttemptAt > kAttemptFreshness) {
    return {};
  }
  std::map<std::string, std::string> context{{"error_code", *_lastAttemptFailureCode},
                                             {"attempt_id", _lastAttemptId.value_or("")}};
  if (_lastAttemptServiceId) context["service_id"] = *_lastAttemptServiceId;
  return context;
}

}  // namespace korvel::app
