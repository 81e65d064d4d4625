// The Draxo ports of a service as the API client answers them: the port plans
// (app/services/draxo/ports) keep them; these members only forward.

#include "app/services/api/my_api.h"
#include "app/services/draxo/ports/draxo_port_plans.h"

namespace korvel::app {

namespace {

struct CachedAnalyticsOwner {
  std::string clientId;
  int accountRevision = -1;
};

CachedAnalyticsOwner& cachedAnalyticsOwner() {
  static CachedAnalyticsOwner cached;
  return cached;
}

}  // namespace

void MyAPI::rememberTrialAnalyticsOwner(std::string clientId) {
  cachedAnalyticsOwner() = {std::move(clientId), accountRevision().value()};
}

std::optional<std::string> MyAPI::trialAnalyticsOwner() {
  if (!auth()) return std::nullopt;
  const CachedAnalyticsOwner& cached = cachedAnalyticsOwner();
  if (!cached.clientId.empty() && cached.accountRevision == accountRevision().value()) return cached.clientId;
  std::string owner = _accessTokenOwner(accessToken);
  if (owner.empty()) return std::nullopt;
  return owner;
}

void MyAPI::setDraxoPortOverride(std::string serviceId, std::optional<std::string> port) {
  DraxoPortPlans::setDraxoPortOverride(serviceId, port);
}

std::optional<std::string> MyAPI::draxoPortOverride(const std::string& serviceId) {
  return DraxoPortPlans::getDraxoPortOverride(serviceId);
}

bool MyAPI::isDraxoOnlyPort22(const std::string& serviceId) { return DraxoPortPlans::isDraxoOnlyPort22(serviceId); }

void MyAPI::_forgetDraxoPorts() { DraxoPortPlans::reset(); }

}  // namespace korvel::app
