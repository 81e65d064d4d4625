#include "testing/backend/service_api/services_routes.h"

#include <filesystem>
#include <utility>

#include "lib/json/members.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

json::Json fixtureList(const BackendSettings& settings, const char* file) {
  const std::filesystem::path path = std::filesystem::path(settings.fixturesDir) / file;
  if (!std::filesystem::exists(path)) return json::Json::array();
  json::Json body = readJsonFile(path);
  if (body.is_object() && body.contains("data") && body["data"].is_array()) return body["data"];
  return json::Json::array();
}

}  // namespace

ServicesRoutes::ServicesRoutes(const BackendSettings& settings)
    : _configurations(settings.fixturesDir), _suspended(fixtureList(settings, "services_suspended.json")) {}

void ServicesRoutes::setSummaryPartial(std::optional<bool> partial) {
  std::lock_guard lock(_mutex);
  _summaryPartial = partial;
}

void ServicesRoutes::setSuspended(json::Json list) {
  std::lock_guard lock(_mutex);
  _suspended = std::move(list);
}

std::optional<json::Json> ServicesRoutes::suspendedService(const std::string& id) const {
  std::lock_guard lock(_mutex);
  if (!_suspended.is_array()) return std::nullopt;
  for (const json::Json& service : _suspended) {
    const json::Json* value = json::presentMember(service, "id");
    if (value == nullptr) continue;
    if ((value->is_string() && value->get<std::string>() == id) || (value->is_number_integer() && value->dump() == id)) {
      return service;
    }
  }
  return std::nullopt;
}

bool ServicesRoutes::setArtefacts(const std::string& serviceId, const std::string& protocolId,
                                  const json::Json& texts) {
  std::lock_guard lock(_mutex);
  return _configurations.setArtefacts(serviceId, protocolId, texts);
}

std::optional<BackendAnswer> ServicesRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.method != "GET") return std::nullopt;
  if (request.route == "/services/active") {
    json::Json services;
    {
      auto lock = lockState(state);
      services = state.services(lock);
    }
    BackendAnswer answer = success(std::move(services));
    std::lock_guard lock(_mutex);
    if (_summaryPartial) answer.body["summary_partial"] = *_summaryPartial;
    return answer;
  }
  if (request.route == "/services/suspended") {
    // A suspended service that was renewed meanwhile stands among the active ones instead.
    json::Json suspended;
    {
      std::lock_guard lock(_mutex);
      suspended = _suspended;
    }
    if (suspended.is_array()) {
      auto lock = lockState(state);
      json::Json left = json::Json::array();
      for (const json::Json& service : suspended) {
        const json::Json* value = json::presentMember(service, "id");
        const std::string id = value == nullptr ? "" : (value->is_string() ? value->get<std::string>() : value->dump());
        if (id.empty() || state.service(lock, id) == nullptr) left.push_back(service);
      }
      suspended = std::move(left);
    }
    return success(std::move(suspended));
  }
  if (auto id = matchRoute("/services/{}/configuration", request.route)) {
    return configuration(request, state, (*id)[0]);
  }
  return std::nullopt;
}

std::optional<BackendAnswer> ServicesRoutes::configuration(const ReceivedRequest& request, ServiceApiState& state,
                                                           const std::string& id) {
  json::Json present;
  {
    auto lock = lockState(state);
    if (const json::Json* service = state.service(lock, id)) present = *service;
  }
  if (present.is_null()) return refusal(404, "not_found", "No such service");
  std::lock_guard lock(_mutex);
  return _configurations.answerFor(request, id, present);
}

}  // namespace korvel::testing::backend
