#pragma once

// TransactionRoutes: the payment history of the test account.
//
//   GET /transactions/history   {"status": "success", "data": [{"id","amount","currency","type",
//                               "date_added","status"}, ...]}: the list as the test set it (at
//                               start one paid and one refunded payment)
//
// Wants a bearer token (401 otherwise).

#include <mutex>
#include <optional>

#include "lib/json/json.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class TransactionRoutes final : public ServiceApiModule {
 public:
  // Seeded with a payment and a refund dated from the story's start day.
  explicit TransactionRoutes(const StoryDates& story);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test control: the "data" list answered, replacing the earlier one.
  void setHistory(json::Json history);

 private:
  std::mutex _mutex;
  json::Json _history;
};

}  // namespace korvel::testing::backend
