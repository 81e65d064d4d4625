#pragma once

// RecurringRoutes: the account's recurring subscriptions in the test backend, with state.
//
//   GET  /subscriptions/recurring              {"subscriptions": [...]} ("include" accepted); what
//                                              the loopback payment page paid is settled first:
//                                              a paid "recurring_checkout" order makes its
//                                              pending subscription "active", a paid "rebind"
//                                              order finishes the rebind ("done")
//   POST /subscriptions/recurring/{id}/resubscribe  {"redirect_url"}: the loopback payment page of a
//                                              new order of kind "rebind" in the order book; the
//                                              subscription's "resubscribe_state" becomes "started"
//   POST /subscriptions/recurring/{id}/resume  {"status": "resumed"}; the status becomes "active"
//   POST /subscriptions/recurring/{id}/cancel  the subscription with "status" "canceled" (the body's
//                                              "reason" and "comment" kept as "cancel_reason",
//                                              "cancel_comment")
//   POST /subscriptions/recurring/{id}/checkout {"payment_url"}: the payment page of a new order of
//                                              kind "recurring_checkout"
//   POST /subscriptions/recurring/{id}/quantity {"status": "updated"} for {"quantity": 1..20} (the
//                                              total follows "unit_amount" when it has one);
//                                              400 "invalid_quantity" otherwise
//
// An unknown id answers 404 "subscription_not_found"; every route wants a bearer token. At
// start the account has one subscription: 3001, active, monthly through the card gateway,
// paying for 1002 (the service that renews itself), its period ending when that
// service's paid time does. Test controls set the list, queue answers for an
// action ("list", "resubscribe", "resume", "cancel", "checkout", "quantity") that come before
// anything else, and give back the bodies received.

#include <mutex>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/route_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class RecurringRoutes final : public ServiceApiModule {
 public:
  explicit RecurringRoutes(const StoryDates& story);
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. Replaces the account's subscriptions (the "subscriptions" list).
  void setSubscriptions(json::Json subscriptions);
  json::Json subscriptions();
  // The next request of the action is answered with this instead (in the order queued).
  void queueAnswer(const std::string& action, BackendAnswer answer);
  // The bodies received for the action (null for a request without one), in order.
  json::Json bodies(const std::string& action);

 private:
  std::optional<BackendAnswer> act(const ReceivedRequest& request, ServiceApiState& state, const std::string& id,
                                   const std::string& action);

  std::mutex _mutex;  // guards what follows
  json::Json _subscriptions;
  RouteScript _script;
};

}  // namespace korvel::testing::backend
