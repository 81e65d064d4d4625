/*
 * Serves one optional record that tests set, behind an on/off switch; the mutex guards both, as
 * tests may change them while requests run.
 */
#include "testing/backend/service_api/nopay_routes.h"

#include <utility>

namespace korvel::testing::backend {

void NopayRoutes::setLastTest(std::optional<json::Json> test) {
  std::lock_guard<std::mutex> lock(_mutex);
  _lastTest = std::move(test);
}

void NopayRoutes::setEnabled(bool enabled) {
  std::lock_guard<std::mutex> lock(_mutex);
  _enabled = enabled;
}

std::optional<BackendAnswer> NopayRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  (void)state;
  if (request.route != "/nopay/last-test") return std::nullopt;
  if (request.method != "GET") return refusal(405, "method_not_allowed", "Method not allowed");
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::lock_guard<std::mutex> lock(_mutex);
  // The switch is checked before the record, so switching off hides a stored test drive without
  // losing it.
  if (!_enabled) return refusal(404, "nopay_disabled", "The test drive is switched off");
  // No record is a normal outcome, told apart from the switched-off 404.
  if (!_lastTest) return BackendAnswer{204, json::Json()};
  return success(*_lastTest);
}

}  // namespace korvel::testing::backend
