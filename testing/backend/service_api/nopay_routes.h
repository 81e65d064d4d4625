#pragma once

// NopayRoutes: the free test drive's record of the account on the test backend.
//
//   GET /nopay/last-test   the last test drive {"route", "location", "ended_at", ...}; 204
//                          when there was none; 404 "nopay_disabled" while switched off
//
// Tests set the record (a test drive that ended) and switch the feature off.

#include <mutex>
#include <optional>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class NopayRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // None: no test drive on record.
  void setLastTest(std::optional<json::Json> test);
  void setEnabled(bool enabled);

 private:
  std::mutex _mutex;
  std::optional<json::Json> _lastTest;
  bool _enabled = true;
};

}  // namespace korvel::testing::backend
