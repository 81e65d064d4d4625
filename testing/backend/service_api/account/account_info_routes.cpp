/*
 * Answers the account profile by laying the directory's current values over a copy of a fixture
 * that the constructor reads once. The state is locked only while the account is looked up and its
 * members are copied out.
 */
#include "testing/backend/service_api/account/account_info_routes.h"

#include <string>

#include "testing/backend/core/fixture_file.h"
#include "testing/backend/service_api/account/account_directory.h"

namespace korvel::testing::backend {

namespace {

std::string text(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

AccountInfoRoutes::AccountInfoRoutes(const BackendSettings& settings)
    : _settings(settings), _testAccount(readFixture(settings, "account_info.json").at("data")) {}

std::optional<BackendAnswer> AccountInfoRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.method != "GET" || request.route != "/account/info") return std::nullopt;
  json::Json data = _testAccount;
  {
    auto lock = lockState(state);
    AccountDirectory accounts(state, lock, _settings);
    const json::Json* account = accounts.accountOfRequest(request);
    // A missing, revoked or deleted bearer gives null above, so the profile falls back to the test
    // account instead of refusing.
    if (account == nullptr) account = accounts.byClientId(_settings.testAccountClientId);
    if (account != nullptr) {
      data["client_id"] = text(*account, "client_id");
      data["email"] = text(*account, "email");
      data["registration_provider"] = text(*account, "registration_provider");
      // The test account keeps the fixture's creation time and credits; any other account would
      // otherwise show the test account's.
      if (text(*account, "client_id") != _settings.testAccountClientId) {
        data["created_at"] = text(*account, "created_at");
        data["total_credits"] = "0.00";
      }
    }
  }
  if (request.header("X-Review-Prompt") == "1") data["review_prompt_eligible"] = true;
  return success(std::move(data));
}

}  // namespace korvel::testing::backend
