#include "testing/backend/service_api/services_routes.h"

#include <filesystem>
#include <utility>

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
    std::lock_guard lock(_mutex);
    return success(_suspended);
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
