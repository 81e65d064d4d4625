#pragma once

// AnalyticsRoutes: the events and diagnostic reports the test backend received.
//
//   POST /events           {"device_id"?, "events": [{"event_id", "name", ...}]} ->
//                          {"accepted", "dropped", "acknowledged_event_ids",
//                           "dropped_event_ids", "client_limits"?}
//   POST /vpn/diagnostics  one attempt's report (bearer only) -> {}
//
// Events are acknowledged by id and counted once: an event whose id was seen before is
// acknowledged (and accepted) again but not counted again. Events of a name the backend
// does not support (setUnsupported) are dropped. A batch and each event are what the
// client sent: at most kMaxEvents events of at most kMaxEventBytes each (413
// "batch_too_large"), every event an object with a text "event_id" and "name" of at most
// 128 bytes (422 "validation_error"); a report at most kMaxReportBytes. None of it is
// logged.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class AnalyticsRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxEvents = 500;
  static constexpr std::size_t kMaxEventBytes = 16 * 1024;
  static constexpr std::size_t kMaxReportBytes = 64 * 1024;

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Events counted per name (each event id once).
  std::map<std::string, int> counted() const;
  // The signed (with a bearer token) and anonymous events counted.
  int countedSigned() const;
  void setUnsupported(std::set<std::string> names);
  // Sent as "client_limits" from now on; null: none.
  void setClientLimits(json::Json limits);
  std::vector<json::Json> diagnosticReports() const;
  // Events with these ids are neither acknowledged nor dropped (nor counted) from now on.
  void setUnanswered(std::set<std::string> ids);
  // Every POST /events answered with this status and an error body from now on; 0: served.
  void setFailing(int status);
  // Every event of every served batch, as sent, in order of arrival (repeats included).
  std::vector<json::Json> received() const;

 private:
  mutable std::mutex _mutex;
  std::set<std::string> _seen;
  std::map<std::string, int> _counted;
  int _countedSigned = 0;
  std::set<std::string> _unsupported;
  json::Json _clientLimits;
  std::vector<json::Json> _reports;
  std::set<std::string> _unanswered;
  int _failing = 0;
  std::vector<json::Json> _received;
};

}  // namespace korvel::testing::backend
