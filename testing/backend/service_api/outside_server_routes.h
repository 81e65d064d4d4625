#pragma once

// OutsideServerRoutes: servers of the user's own joining the account and leaving it.
//
//   POST   /external-servers/claim {"bootstrap": token}   a bootstrap token the test issued
//          (issueBootstrap) and nobody used yet makes a new service of the account with
//          "access" "external" (the services list shows it until it is deleted) and answers
//          200 {"status": "success", "data": the service}; a used token 409
//          "bootstrap_used", an unknown one 404 "bootstrap_invalid", no token 400
//          "bootstrap_required"
//   DELETE /external-servers/{id}   the outside service leaves the account: 200
//          {"status": "success", "data": {"deleted": true}}; 404 for a service the account
//          does not have, 409 "not_external_server" for one of its own services
//
// Wants a bearer token (401 otherwise).

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class OutsideServerRoutes final : public ServiceApiModule {
 public:
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

  // Test controls. A token the next claim may use once, and the place of its server.
  void issueBootstrap(const std::string& token, const std::string& location = "Home server");
  // How many servers were claimed so far.
  int claims() const;

 private:
  std::optional<BackendAnswer> claim(const ReceivedRequest& request, ServiceApiState& state);
  std::optional<BackendAnswer> remove(const std::string& id, ServiceApiState& state);

  struct Bootstrap {
    std::string location;
    bool used = false;
  };
  mutable std::mutex _mutex;
  std::map<std::string, Bootstrap> _bootstraps;
  int _claims = 0;
};

}  // namespace korvel::testing::backend
