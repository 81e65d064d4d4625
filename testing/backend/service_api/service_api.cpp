#include "testing/backend/service_api/service_api.h"

#include <filesystem>

#include "lib/time/system_clock.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

json::Json fixtureServices(const BackendSettings& settings) {
  const std::filesystem::path file = std::filesystem::path(settings.fixturesDir) / "services_active.json";
  if (!std::filesystem::exists(file)) return json::Json::array();
  json::Json body = readJsonFile(file);
  if (body.is_object() && body.contains("data") && body["data"].is_array()) return body["data"];
  return json::Json::array();
}

}  // namespace

ServiceApi::ServiceApi(const BackendSettings& settings)
    : _state(std::make_unique<ServiceApiState>(
          fixtureServices(settings), settings.clock ? *settings.clock : time::SystemClock::instance())),
      _modules(makeServiceApiModules(settings)) {}

std::optional<BackendAnswer> ServiceApi::answer(const ReceivedRequest& request) {
  for (auto& module : _modules) {
    if (auto answer = module->answer(request, *_state)) return answer;
  }
  return std::nullopt;
}

}  // namespace korvel::testing::backend
