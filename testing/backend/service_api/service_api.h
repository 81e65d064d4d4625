#pragma once

// ServiceApi: the test backend's service API, the computed routes of every ServiceApiModule
// over one ServiceApiState. BackendServer asks it before its other computed routes.
//
//   ServiceApi& api = backend.serviceApi();
//   { auto lock = lockState(api.state()); (*api.state().service(lock, "1001"))["status"] = "suspended"; }
//   api.module<ChangeIpRoutes>().setCooldown(...);   // a module's own test controls

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "testing/backend/core/backend_answer.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/core/received_request.h"
#include "testing/backend/service_api/service_api_module.h"
#include "testing/backend/service_api/service_api_state.h"

namespace korvel::testing::backend {

class ServiceApi {
 public:
  // The state starts with the services of the fixtures folder's "services_active.json".
  explicit ServiceApi(const BackendSettings& settings);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request);
  ServiceApiState& state() { return *_state; }

  // The module of type M; throws std::logic_error when none is listed.
  template <class M>
  M& module() {
    for (auto& m : _modules) {
      if (auto* typed = dynamic_cast<M*>(m.get())) return *typed;
    }
    throw std::logic_error("no such service API module");
  }

 private:
  std::unique_ptr<ServiceApiState> _state;
  std::vector<std::unique_ptr<ServiceApiModule>> _modules;
};

}  // namespace korvel::testing::backend
