#pragma once

// TrialRoutes: the account's gateway trial and the free entry of a paired route.
//
//   GET  /subscriptions/recurring/trial[?term_months=N]  {"status": "success", "data": the
//        offer}: at start {"eligible": true, "days": 7, "first_charge": seven days after the story's start day,
//        "price": "9.99", "currency": "USD", "months": 1 (N when asked), "max_quantity": 2,
//        "offer_window": true, "client_id": "1001"}
//   GET  /subscriptions/trial-eligibility  {"status": "success", "data": {"eligible": true,
//        "offer_window": true, "client_id": "1001"}}
//   Both name the client id of the session the bearer token belongs to, as the account's
//   other answers and its tokens do; "1001" stands for a token the backend never issued.
//   POST /services/<id>/entry-free  {"operation_id"}: {"status": "ok", "kind": "free",
//        "entry_service_id", "state": "active"}; a second free entry for the same exit 409
//        {"status": "error", "code": "entry_exists", "reason": "open_order"}
//
// Test controls replace the offer's and the eligibility's data, queue answers for the next
// request of a route (any status and body, sent as they are) and read back what was asked.
// Every route wants a bearer token.

#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/core/backend_settings.h"
#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class TrialRoutes final : public ServiceApiModule {
 public:
  explicit TrialRoutes(const BackendSettings& settings);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // The "data" of the trial offer (replacing the one at start).
  void setOffer(json::Json data);
  // The "data" of the eligibility answer.
  void setEligibility(json::Json data);
  // The next trial offer, eligibility or free entry request is answered with this instead.
  void queueOfferAnswer(BackendAnswer answer);
  void queueEligibilityAnswer(BackendAnswer answer);
  void queueEntryAnswer(BackendAnswer answer);
  // The "term_months" of every trial offer request ("" without one), in order.
  std::vector<std::string> offerTerms();
  int eligibilityReads();
  // The free entry bodies received, each {"service_id", "body"}.
  json::Json entryOrders();

 private:
  std::optional<BackendAnswer> entryFree(const std::string& serviceId, const ReceivedRequest& request);

  // The data with "client_id" naming the requesting session's account, when it has one.
  json::Json forRequester(json::Json data, const ReceivedRequest& request, ServiceApiState& state) const;

  const BackendSettings& _settings;
  std::mutex _mutex;
  json::Json _offer;
  json::Json _eligibility;
  RouteScript _script;
  std::vector<std::string> _offerTerms;
  int _eligibilityReads = 0;
  std::set<std::string> _freeEntries;
};

}  // namespace korvel::testing::backend
