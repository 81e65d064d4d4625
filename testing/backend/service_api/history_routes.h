#pragma once

// HistoryRoutes: the account's service history in the test backend.
//
//   GET /services/history[?lang=xx]   {"status": "success", "data": [...]} with every service the
//                                     account had: the present ones (status "active") and the
//                                     past ones this module keeps (a cancelled and a suspended
//                                     one at start)
//
// Wants a bearer token (401 otherwise).

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class HistoryRoutes final : public ServiceApiModule {
 public:
  HistoryRoutes();

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. Replaces the whole "data" of the answer (a list, or an object holding
  // "services"); none goes back to the account's own history.
  void setData(std::optional<json::Json> data);
  // The "lang" of each history request (empty without one), in order.
  std::vector<std::string> languages() const;

 private:
  mutable std::mutex _mutex;
  json::Json _past;
  std::optional<json::Json> _data;
  std::vector<std::string> _languages;
};

}  // namespace korvel::testing::backend
