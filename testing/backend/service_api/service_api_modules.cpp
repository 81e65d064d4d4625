// The modules of the service API's computed routes, in the order they are asked. Each
// family adds its line here and its file beside this one.

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

std::vector<std::unique_ptr<ServiceApiModule>> makeServiceApiModules(const BackendSettings& settings) {
  (void)settings;
  std::vector<std::unique_ptr<ServiceApiModule>> modules;
  return modules;
}

}  // namespace korvel::testing::backend
