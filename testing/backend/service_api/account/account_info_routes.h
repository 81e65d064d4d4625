#pragma once

// AccountInfoRoutes: GET "/account/info", the profile of the account the request's bearer
// belongs to, from the account directory. The test account answers the fixture
// (account_info.json) with the directory's e-mail; an account made by a sign-up answers the
// same switches with its own client id, e-mail and sign-up provider, the moment it was made
// and no credits. A request without a bearer, or one the directory does not know, is the
// test account's. Asked with "X-Review-Prompt: 1", the answer offers the review prompt
// ("review_prompt_eligible": true).

#include <optional>

#include "lib/json/json.h"
#include "testing/backend/service_api/service_api_module.h"

namespace korvel::testing::backend {

class AccountInfoRoutes final : public ServiceApiModule {
 public:
  explicit AccountInfoRoutes(const BackendSettings& settings);
  std::optional<BackendAnswer> answer(const ReceivedRequest& request, ServiceApiState& state) override;

 private:
  BackendSettings _settings;
  json::Json _testAccount;  // the fixture's "data"
};

}  // namespace korvel::testing::backend
