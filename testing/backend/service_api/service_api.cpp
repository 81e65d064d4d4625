/*
 * Seeds the shared state from the fixture list and hands each request to the modules in list
 * order. The first module to return an answer ends the search, so list order decides when two
 * modules match one route.
 */
#include "testing/backend/service_api/service_api.h"

#include <filesystem>

#include "lib/time/system_clock.h"
#include "testing/backend/core/fixture_file.h"

namespace korvel::testing::backend {

namespace {

json::Json fixtureServices(const BackendSettings& settings) { return readFixtureList(settings, "services_active.json"); }

}  // namespace

// Without a clock in the settings the system clock serves. The state keeps only a reference to the
// clock, so a supplied one must outlive this object.
ServiceApi::ServiceApi(const BackendSettings& settings)
    : _state(std::make_unique<ServiceApiState>(
          fixtureServices(settings), settings.clock ? *settings.clock : time::SystemClock::instance(),
          StoryDates(settings))),
      _modules(makeServiceApiModules(settings)) {}

std::optional<BackendAnswer> ServiceApi::answer(const ReceivedRequest& request) {
  for (auto& module : _modules) {
    if (auto answer = module->answer(request, *_state)) return answer;
  }
  return std::nullopt;
}

}  // namespace korvel::testing::backend
