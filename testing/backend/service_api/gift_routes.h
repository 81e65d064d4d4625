#pragma once

// GiftRoutes: gift subscriptions, kept in the shared state (module "gifts"): a gift sent is
// recorded, listed and can be redeemed once.
//
//   GET  /gifts/catalog          the plans that can be given, without sign-in; with a bearer
//                                token "personal" is true (a token marked rejected: 401)
//   POST /gifts/send {"plan_id","recipient_email","message"?}  records a gift: {"gift"}; 422
//                                "plan_required" (with "data" {"field"}) without a known plan,
//                                422 "recipient_required" without an e-mail address
//   GET  /gifts                  {"gifts"}: the gifts the account sent
//   GET  /gifts/card/{code}      the gift card of a code, without sign-in; 404 unknown
//   POST /gifts/redeem {"code"}  {"gift"} redeemed; 409 "gift_already_redeemed", 404 unknown
//
// Except the catalogue and the card every route wants a bearer token (401 otherwise).

#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class GiftRoutes final : public ServiceApiModule {
 public:
  static constexpr const char* kModule = "gifts";

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The catalogue refuses this bearer token with 401 (empty: none).
  static void rejectCatalogToken(ServiceApiState& state, const std::string& token);
  // The module's record: {"gifts": [...]}.
  static json::Json snapshot(ServiceApiState& state);
};

}  // namespace korvel::testing::backend
