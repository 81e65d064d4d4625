// The renewal's hold on a running Draxo tunnel: who owns the tunnel (the controller's owned
// stop, its currency test and its owned restart), per service. The profile renewal itself
// runs in the Draxo client's enrolment and profile flow, which this build does not have; the
// owner kept here is what that renewal, and the policy recovery, stop and restart through.

#include <map>

#include "app/services/api/my_api.h"
#include "app/services/protocols/draxo_vpn_protocol.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

std::map<std::string, DraxoVPNProtocol::RenewalOwner>& renewals() {
  static auto* owners = new std::map<std::string, DraxoVPNProtocol::RenewalOwner>;  // process-wide
  return *owners;
}

bool holds(const DraxoVPNProtocol::RenewalOwner& owner) {
  try {
    return owner.isCurrent && owner.isCurrent();
  } catch (...) {
    return false;
  }
}

Task<bool> resumeTask(std::string serviceId, OwnedDraxoStop ownedStop, std::function<bool()> isCurrent,
                      OwnedDraxoRestart ownedRestart) {
  if (serviceId.empty() || DraxoVPNProtocol::connectsInProgress() > 0 || !isCurrent) co_return false;
  const int account = MyAPI::accountRevision().value();
  const std::string owner = MyAPI::_accessTokenOwner(MyAPI::accessToken);
  ConnectionStatus status = ConnectionStatus::unknown;
  try {
    const Future<ConnectionStatus> read = std::make_shared<DraxoVPNProtocol>()->status();
    status = co_await read;
  } catch (...) {
    co_return false;
  }
  if (status != ConnectionStatus::connected && status != ConnectionStatus::connecting) co_return false;
  if (!isCurrent()) co_return false;
  if (MyAPI::accountRevision().value() != account || MyAPI::_accessTokenOwner(MyAPI::accessToken) != owner) {
    co_return false;
  }
  const DraxoPolicyRecoveryObservationPtr recovery =
      DraxoVPNProtocol::readPolicyRecovery(DraxoVPNProtocol::capturePolicyRecovery(serviceId, isCurrent));
  if (!recovery->allowsAutomaticRepair()) co_return false;

  auto& owners = renewals();
  const auto running = owners.find(serviceId);
  const bool wasRunning = running != owners.end() && holds(running->second);
  owners[serviceId] = {std::move(ownedStop), std::move(isCurrent), std::move(ownedRestart)};
  co_return !wasRunning;
}

}  // namespace

Future<bool> DraxoVPNProtocol::resumeRenewal(std::string serviceId, OwnedDraxoStop ownedStop,
                                             std::function<bool()> isCurrent, OwnedDraxoRestart ownedRestart) {
  return resumeTask(std::move(serviceId), std::move(ownedStop), std::move(isCurrent), std::move(ownedRestart))
      .future();
}

const DraxoVPNProtocol::RenewalOwner* DraxoVPNProtocol::renewalOf(const std::string& serviceId) {
  const auto it = renewals().find(serviceId);
  if (it == renewals().end() || !holds(it->second)) return nullptr;
  return &it->second;
}

void DraxoVPNProtocol::_forgetRenewals() { renewals().clear(); }

void DraxoVPNProtocol::_forgetRenewal(const std::string& serviceId) { renewals().erase(serviceId); }

}  // namespace korvel::app
