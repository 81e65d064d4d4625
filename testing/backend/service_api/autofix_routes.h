#pragma once

// AutofixRoutes: the server-side checks ("fixes") of the account's services, as the client's
// trouble-shooter drives them: start, poll until solutions come, apply one, report the verdict.
//
//   POST /services/{id}/autofix                 {source, device?, attempt_id?} -> {"fix_id",
//                                               "status": "running"}; 409 "autofix_running"
//                                               with the fix ({"fix_id", "status"} as "data")
//                                               while one runs (running or applying)
//   GET  /services/{id}/autofix/{fix}           the fix's state: {"fix_id", "service_id",
//                                               "status", "steps", "solution", "alternatives",
//                                               "escalated", "reason", "error"}; each poll
//                                               walks one step of the fix's session
//   POST /services/{id}/autofix/{fix}/apply     {choice, attempt_id?} while the fix is ready
//                                               (or no_solution with solutions): {"status",
//                                               "kind", "next"}; 409 "autofix_not_ready"
//                                               otherwise, 400 "validation_error" for a
//                                               position the state does not offer
//   POST /services/{id}/autofix/{fix}/feedback  {outcome: alive|dead|unknown, attempt_id?};
//                                               400 otherwise
//
// Every route wants a bearer token (401). The device report is an object of at most
// kMaxDeviceReportBytes, else 413 "device_report_too_large". Unknown service: 404
// "service_not_found"; unknown fix: 404 "autofix_not_found"; the feature off (for all or one
// service): 404 "autofix_unavailable"; a start refused as too frequent: 429
// "autofix_too_often" with "retry_after_sec". Refusal codes travel as "code" and as
// "error_code". Every attempt id a request carries is kept with the fix.
//
// Sessions. A fix follows the script its service had when it started (`script`), else the
// standard session (`AutofixScript::standard`). A script is a list of poll answers: each a
// state (the fix's fields; "fix_id" and "service_id" are filled in) or a failure (a status
// and a code), answering `times` polls in a row; the last entry answers every poll after.
// The solutions offered are those of the state answered last: position 0 the "solution",
// 1.. the "alternatives" in order, less any change of location to where the service already
// is (a session's moves are fixed, the service may have moved since). An apply answers by the
// session's position of the chosen solution (`applies`, else `otherApply`) and changes the account's service state as that answer's effect says,
// before it answers, so the next /services/active and configuration answers show it.
//
//   AutofixRoutes& autofix = backend.serviceApi().module<AutofixRoutes>();
//   AutofixScript s;
//   s.polls = {{.state = {{"status", "running"}, {"steps", ...}}},
//              {.status = 503, .code = "upstream_busy", .times = 2},
//              {.state = {{"status", "ready"}, {"solution", {{"kind", "protocol"}, ...}}}}};
//   s.applies[0] = {.next = "local_protocol", .effect = {.protocol = "wireguard"}};
//   s.applies[1] = {.refusal = "autofix_expired"};
//   autofix.script("1001", std::move(s));

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/backend/service_api/autofix_script.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class CatalogueRoutes;

class AutofixRoutes final : public ServiceApiModule {
 public:
  static constexpr std::size_t kMaxDeviceReportBytes = 32 * 1024;

  // `catalogue` moves services for the change-location effect; it outlives this module.
  explicit AutofixRoutes(CatalogueRoutes& catalogue);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. Fixes started for the service from now on follow `script`.
  void script(const std::string& serviceId, AutofixScript script);
  // Back to the standard session for the service.
  void clearScript(const std::string& serviceId);
  // Every autofix route answers 404 "autofix_unavailable" (the feature is off).
  void setAvailable(bool available);
  // The same for one service's routes only.
  void setAvailableFor(const std::string& serviceId, bool available);
  // The next start is refused with 429 "autofix_too_often" carrying this "retry_after_sec"
  // (a number or a text; null: none).
  void limitNextStart(json::Json retryAfter);

  // A fix as the backend keeps it: its public state and "source", "device", "attempt_ids",
  // "polls" (polls answered), "choice" (last applied position), "applied" (the positions
  // applied, in order), "feedback" (the outcomes, in order); null when there is none.
  json::Json fix(ServiceApiState& state, const std::string& fixId) const;
  // The id of the service's latest fix; empty when it has none.
  std::string latestFixId(ServiceApiState& state, const std::string& serviceId) const;

 private:
  std::optional<BackendAnswer> route(const ReceivedRequest& request, ServiceApiState& state);
  std::shared_ptr<const AutofixScript> sessionFor(const std::string& serviceId);
  std::shared_ptr<const AutofixScript> sessionOf(const std::string& fixId);
  BackendAnswer start(const ReceivedRequest& request, ServiceApiState& state, const std::string& serviceId,
                      std::optional<json::Json> limit);
  BackendAnswer poll(ServiceApiState& state, const std::string& serviceId, const std::string& fixId);
  BackendAnswer apply(const ReceivedRequest& request, ServiceApiState& state, const std::string& serviceId,
                      const std::string& fixId);
  BackendAnswer feedback(const ReceivedRequest& request, ServiceApiState& state, const std::string& serviceId,
                         const std::string& fixId);
  std::optional<BackendAnswer> applyEffect(ServiceApiState& state, const std::string& serviceId,
                                           const AutofixApplyEffect& effect);

  CatalogueRoutes& _catalogue;
  mutable std::mutex _mutex;
  bool _available = true;
  std::set<std::string> _unavailable;
  std::optional<json::Json> _limitNext;
  std::map<std::string, std::shared_ptr<const AutofixScript>> _scripts;   // by service
  std::map<std::string, std::shared_ptr<const AutofixScript>> _sessions;  // by fix
};

}  // namespace korvel::testing::backend
