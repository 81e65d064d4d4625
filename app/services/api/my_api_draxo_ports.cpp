// The Draxo ports the API client keeps per service, in memory.

#include <map>

#include "app/services/api/my_api.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

std::map<std::string, std::string>& overrides() {
  static auto* map = new std::map<std::string, std::string>;
  return *map;
}

}  // namespace

std::optional<std::string> MyAPI::trialAnalyticsOwner() {
  if (!auth()) return std::nullopt;
  std::string owner = _accessTokenOwner(accessToken);
  if (owner.empty()) return std::nullopt;
  return owner;
}

void MyAPI::setDraxoPortOverride(std::string serviceId, std::optional<std::string> port) {
  const std::string id(text::trim(serviceId));
  if (id.empty()) return;
  const std::string value = port ? std::string(text::trim(*port)) : std::string();
  if (value.empty() || value == "22") {
    overrides().erase(id);
  } else {
    overrides()[id] = value;
  }
}

std::optional<std::string> MyAPI::draxoPortOverride(const std::string& serviceId) {
  const auto it = overrides().find(std::string(text::trim(serviceId)));
  if (it == overrides().end()) return std::nullopt;
  return it->second;
}

bool MyAPI::isDraxoOnlyPort22(const std::string& serviceId) {
  // The flags come with the Draxo client's requests to the backend; none is learnt yet.
  (void)serviceId;
  return false;
}

void MyAPI::_forgetDraxoPorts() { overrides().clear(); }

}  // namespace korvel::app
