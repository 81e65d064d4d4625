#pragma once

// ServicesRoutes: the account's services in the test backend's shared state.
//
//   GET /services/active                 the state's services ("view" is accepted and ignored),
//                                        with "summary_partial" when a test asks for it
//   GET /services/suspended              the suspended services (services_suspended.json at start)
//   GET /services/{id}/configuration     the service in full form (service_configurations.json,
//                                        with the artefacts a test or the world set), with the
//                                        state's present fields over it, so a moved service's
//                                        configuration shows where it is now
//
// The services are the test account's: an account made by a sign-up has none (an empty list
// each, 404 for every configuration). Like the device services of a signed-out client, these
// reads are answered with or without a token; faults (route_fault.h) give their 401s.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"
#include "testing/backend/service_api/service_configurations.h"

namespace korvel::testing::backend {

class ServicesRoutes final : public ServiceApiModule {
 public:
  // The client id of the account the request's bearer belongs to; "" when the directory
  // does not know the bearer (the test account's then).
  using CallerLookup = std::function<std::string(const ReceivedRequest&, ServiceApiState&, const ServiceApiState::Lock&)>;

  ServicesRoutes(const BackendSettings& settings, CallerLookup callerOf);

  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. The next services answers carry "summary_partial": partial (none: left out).
  void setSummaryPartial(std::optional<bool> partial);
  // Replaces the suspended services (the "data" list).
  void setSuspended(json::Json list);
  // The suspended services (the "data" list).
  json::Json suspended() const;
  // The suspended service `id` (matched on its "id" as text), or none.
  std::optional<json::Json> suspendedService(const std::string& id) const;
  // The configuration answers of `serviceId` carry these artefacts for its protocol entry
  // `protocolId` (ServiceConfigurations::setArtefacts); false when there is no such entry.
  bool setArtefacts(const std::string& serviceId, const std::string& protocolId, const json::Json& texts);

 private:
  std::optional<BackendAnswer> configuration(const ReceivedRequest& request, ServiceApiState& state,
                                             const std::string& id);

  // Whether the request is another account's than the test account's (one without services).
  bool isNewcomer(const ReceivedRequest& request, ServiceApiState& state);

  const std::string _testAccount;
  const CallerLookup _callerOf;
  mutable std::mutex _mutex;  // guards what follows
  ServiceConfigurations _configurations;
  std::optional<bool> _summaryPartial;
  json::Json _suspended;
};

}  // namespace korvel::testing::backend
