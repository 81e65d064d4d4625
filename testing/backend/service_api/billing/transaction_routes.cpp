/*
 * Serves one stored list as the account's payment history, the same for every bearer token. The
 * list is seeded on construction and replaced whole by the test control, with one mutex guarding
 * both reading and replacing.
 */
#include "testing/backend/service_api/billing/transaction_routes.h"

#include <utility>

namespace korvel::testing::backend {

TransactionRoutes::TransactionRoutes(const StoryDates& story)
    : _history(json::Json::array(
          {json::Json{{"id", "tx-2001"}, {"amount", "9.99"}, {"currency", "USD"}, {"type", "payment"},
                      {"date_added", story.at(-2, "T10:15:00Z")}, {"status", "paid"}},
           json::Json{{"id", "tx-1994"}, {"amount", "4.99"}, {"currency", "USD"}, {"type", "refund"},
                      {"date_added", story.at(-74, "T08:00:00Z")}, {"status", "refunded"}}})) {}

std::optional<BackendAnswer> TransactionRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  (void)state;
  if (request.route != "/transactions/history" || request.method != "GET") return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  std::lock_guard lock(_mutex);
  // The answer is built before the lock is released, so a setHistory on another thread cannot
  // change the list halfway through.
  return success(_history);
}

void TransactionRoutes::setHistory(json::Json history) {
  std::lock_guard lock(_mutex);
  _history = std::move(history);
}

}  // namespace korvel::testing::backend
