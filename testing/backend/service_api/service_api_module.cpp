/*
 * Holds the small checks and refusals that route modules share, so that each family reports a
 * missing sign-in or an unknown service alike.
 */
#include "testing/backend/service_api/service_api_module.h"

#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

std::optional<BackendAnswer> refuseWithoutBearer(const ReceivedRequest& request) {
  const std::string authorization = request.header("Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  // The strict size comparison demands at least one character after the prefix: "Bearer " alone is
  // refused, "Bearer x" passes. The token's value is not looked at here.
  if (authorization.size() > kBearer.size() && authorization.starts_with(kBearer)) return std::nullopt;
  return refusal(401, "unauthorized", "Sign in to continue");
}

std::optional<json::Json> requestObject(const ReceivedRequest& request) { return readJsonBody(request.body); }

BackendAnswer serviceNotFound(const std::string& id) {
  return refusal(404, "service_not_found", "No service " + id + " on this account");
}

}  // namespace korvel::testing::backend
