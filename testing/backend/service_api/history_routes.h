#pragma once

// HistoryRoutes: the account's service history in the test backend.
//
//   GET /services/history[?lang=xx]   {"status": "success", "data": [...]} with every service the
//                                     account had: the present ones (status "active") and the
//                                     past ones this module keeps: at start the account's
//                                     suspended services (the suspended list's, 1101 first), a
//                                     cancelled one paid until long ago (901), one waiting
//                                     for its first payment with an unpaid order of its own
//                                     (9031) and a cancelled one that can be restored (9032), the
//                                     last two with a few events; every date counts from the
//                                     story's start day
//
// What the service routes do to a past service is told here (ServiceCancelRoutes): a deleted
// pending order takes its service out of the history, a restored service is active again, a
// cancelled suspended one shows as cancelled.
//
// Wants a bearer token (401 otherwise).

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "testing/backend/core/story_dates.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class ServicesRoutes;

class HistoryRoutes final : public ServiceApiModule {
 public:
  // `services`: whose suspended list the history starts with (none: no suspended ones).
  explicit HistoryRoutes(const StoryDates& story, const ServicesRoutes* services = nullptr);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. Replaces the whole "data" of the answer (a list, or an object holding
  // "services"); none goes back to the account's own history.
  void setData(std::optional<json::Json> data);
  // The "lang" of each history request (empty without one), in order.
  std::vector<std::string> languages() const;

  // What the service routes did to a service; each answers whether it was a past service
  // of this module that the action applies to (a pending one, a restorable one, a suspended
  // one).
  bool deletePending(const std::string& serviceId);
  bool restore(const std::string& serviceId);
  bool cancel(const std::string& serviceId);

 private:
  mutable std::mutex _mutex;
  json::Json _past;
  std::optional<json::Json> _data;
  std::vector<std::string> _languages;
};

}  // namespace korvel::testing::backend
