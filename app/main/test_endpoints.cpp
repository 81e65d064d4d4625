#include "app/main/test_endpoints.h"

#include <cstdlib>

#include "lib/log/log.h"

namespace korvel::app {

bool testEndpointsEnabled() {
#ifdef KORVEL_TEST_ENDPOINTS
  return true;
#else
  return false;
#endif
}

std::optional<std::string> testEndpointVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  if (!testEndpointsEnabled()) {
    log::info("STARTUP", std::string(name) + " is ignored in this build (it reads no test endpoints)");
    return std::nullopt;
  }
  return std::string(value);
}

}  // namespace korvel::app
