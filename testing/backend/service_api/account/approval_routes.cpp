/*
 * Starts a login approval for an account named by e-mail and lists the approvals that wait for a
 * signed-in account. Both routes meet in the shared link records: start writes the account's
 * client id into a new link, and pending picks the links carrying that id. Each handler holds the
 * state lock from its first lookup until its answer is built.
 */
#include "testing/backend/service_api/account/approval_routes.h"

#include <string>

#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/device_link_records.h"

namespace korvel::testing::backend {

namespace {

// Three different two-digit numbers, the right one at a place that changes per link.
void askForNumber(json::Json& link, long long seed) {
  // Offsets 0, 29 and 58 stay different modulo 90, and adding 10 keeps each number within 10 to
  // 99. Seed 100 gives right 10 and place 1, so the options are 78, 20, 49 and the code is 20.
  const long long right = seed % 90;
  const int place = static_cast<int>(seed % 3);
  json::Json options = json::Json::array();
  for (int i = 0; i < 3; ++i) {
    const long long offset = ((i - place + 3) % 3) * 29;  // 0 for the right one
    options.push_back(std::to_string(10 + (right + offset) % 90));
  }
  link["match_code"] = std::to_string(10 + right);
  link["match_options"] = std::move(options);
}

BackendAnswer start(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "bad_request", "A JSON object is required");
  const std::string email = bodyText(*body, "email");
  const std::string secret = bodyText(*body, "device_secret");
  if (email.empty()) return refusal(422, "email_required", "Enter your e-mail address");
  if (secret.empty()) return refusal(422, "device_secret_required", "A device secret is required");
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, settings);
  const json::Json* account = accounts.byEmail(email);
  if (!account) return refusal(404, "account_not_found", "No account with this e-mail address");
  // Taken out first: making the link record may move the state's records.
  const json::Json clientId = (*account)["client_id"];
  DeviceLinkRecords records(state, lock);
  json::Json& link = records.open(request, "login", secret, bodyText(*body, "device_name"),
                                  DeviceLinkRecords::kLoginApprovalSeconds);
  link["client_id"] = clientId;
  const auto numberMatch = body->find("number_match");
  // Only a JSON true asks for number matching; the type is tested first because get<bool> throws
  // on a string or a number.
  if (numberMatch != body->end() && numberMatch->is_boolean() && numberMatch->get<bool>()) {
    askForNumber(link, state.nextId(lock));
  }
  json::Json data = {{"link_id", link["link_id"]},
                     {"user_code", link["code"]},
                     {"expires_in", DeviceLinkRecords::kLoginApprovalSeconds},
                     {"interval", DeviceLinkRecords::kPollSeconds}};
  // The starting device gets the right number alone; the three options stay in the link record.
  if (!link["match_code"].get<std::string>().empty()) data["match_code"] = link["match_code"];
  return success(std::move(data));
}

BackendAnswer pending(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  auto lock = lockState(state);
  AccountDirectory accounts(state, lock, settings);
  const json::Json* account = accounts.accountOfRequest(request);
  if (!account) return refusal(401, "unauthorized", "Sign in again");
  // Copied for the same reason as in start: opening the link records may move the account this
  // pointer refers to.
  const json::Json clientId = (*account)["client_id"];
  DeviceLinkRecords records(state, lock);
  json::Json requests = json::Json::array();
  for (json::Json& link : records.links()) {
    // Expiry is applied before the status is read, so a link that has just run out is no longer
    // listed as pending.
    records.expireIfDue(link);
    if (link["kind"] != "login" || link["status"] != "pending" || link["client_id"] != clientId) continue;
    requests.push_back({{"code", link["code"]}, {"device_name", link["device_name"]}});
  }
  return success({{"requests", std::move(requests)}});
}

}  // namespace

std::optional<BackendAnswer> ApprovalRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/login-approval/start" && request.method == "POST") {
    return start(request, state, _settings);
  }
  if (request.route == "/login-approval/pending" && request.method == "GET") {
    // Only the list needs a bearer; start is called by a device that is not signed in yet.
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return pending(request, state, _settings);
  }
  return std::nullopt;
}

}  // namespace korvel::testing::backend
