#pragma once

// ServiceApiModule: one family of the service API's computed routes of the test backend
// (one file per family under service_api/), answering from and changing the shared
// ServiceApiState. A module answers the routes it knows and none for the others; every
// answer is in the API's envelope (backend_answer.h) unless the family speaks bare JSON.
//
//   class EntryCityRoutes final : public ServiceApiModule {
//     std::optional<BackendAnswer> answer(const ReceivedRequest& r, ServiceApiState& state) override {
//       auto id = matchRoute("/services/{}/entry-cities", r.route);
//       if (!id || r.method != "GET") return std::nullopt;
//       if (auto refused = refuseWithoutBearer(r)) return refused;
//       auto lock = lockState(state);
//       ...
//     }
//   };
//
// Modules are listed in testing/backend/service_api_modules.cpp.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/core/backend_answer.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/received_request.h"
#include "testing/backend/service_api/route_pattern.h"
#include "testing/backend/service_api/service_api_state.h"

namespace korvel::testing::backend {

class ServiceApiModule {
 public:
  virtual ~ServiceApiModule() = default;
  // The answer to a request for one of the module's routes; none for other routes.
  virtual std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) = 0;
};

// 401 "unauthorized" in the envelope when the request carries no "Authorization: Bearer "
// with a token; none when it does.
std::optional<BackendAnswer> refuseWithoutBearer(const ReceivedRequest& request);
// The request's body as a JSON object (bounded, strict); none when it is absent or not one.
std::optional<json::Json> requestObject(const ReceivedRequest& request);
// 404 "service_not_found" in the envelope.
BackendAnswer serviceNotFound(const std::string& id);

// Every module of the service API, made for the settings.
std::vector<std::unique_ptr<ServiceApiModule>> makeServiceApiModules(const BackendSettings& settings);

}  // namespace korvel::testing::backend
