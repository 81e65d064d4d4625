/*
 * Carries a QR sign-in from the signed-out device to a signed-in one and back. start() stores a
 * pending link with the device's secret, info() and approve() reach it by its code through find(),
 * and poll() hands out the tokens once the status is "approved". The status in the shared record
 * is what connects the two sides: approve() writes the decision and the account, and poll() turns
 * them into a session. Each handler takes the state's lock before it touches a record and keeps it
 * until its answer is built.
 */
#include "testing/backend/service_api/account/device_link_routes.h"

#include <string>

#include "testing/backend/service_api/account/account_directory.h"
#include "testing/backend/service_api/account/device_link_records.h"

namespace korvel::testing::backend {

namespace {

// Matches what codeFor() produces: "US8Q-DRCA" passes, while lower case, a missing dash or one of
// I, O, 0 and 1 fails. The size is tested first, so reading code[4] stays in range.
bool hasCodeShape(const std::string& code) {
  if (code.size() != 9 || code[4] != '-') return false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    if (i == 4) continue;
    const char c = code[i];
    const bool letter = c >= 'A' && c <= 'Z' && c != 'I' && c != 'O';
    if (!letter && !(c >= '2' && c <= '9')) return false;
  }
  return true;
}

// With no option or a single one there is nothing to choose between, so such a login link is
// approved without a number.
bool needsMatch(const json::Json& link) { return link["kind"] == "login" && link["match_options"].size() > 1; }

BackendAnswer start(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "bad_request", "A JSON object is required");
  const std::string secret = bodyText(*body, "device_secret");
  // poll() compares this secret before it gives out tokens, so a link is not opened without one.
  if (secret.empty()) return refusal(422, "device_secret_required", "A device secret is required");
  auto lock = lockState(state);
  DeviceLinkRecords records(state, lock);
  json::Json& link = records.open(request, "device", secret, bodyText(*body, "device_name"),
                                  DeviceLinkRecords::kDeviceLinkSeconds);
  const std::string code = link["code"];
  return success({{"link_id", link["link_id"]},
                  {"user_code", code},
                  {"verify_url", "https://korvelvpn.test/link?code=" + code},
                  {"expires_in", DeviceLinkRecords::kDeviceLinkSeconds},
                  {"interval", DeviceLinkRecords::kPollSeconds}});
}

BackendAnswer poll(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "bad_request", "A JSON object is required");
  auto lock = lockState(state);
  // Both records made before any pointer into them is taken: a module's first record may
  // move the others (the link records look theirs up at every use).
  DeviceLinkRecords records(state, lock);
  AccountDirectory accounts(state, lock, settings);
  json::Json* link = records.byId(bodyText(*body, "link_id"));
  if (!link) return refusal(404, "link_not_found", "No such link");
  // Only the device that started the link may collect its tokens.
  if ((*link)["secret"] != bodyText(*body, "device_secret")) return refusal(403, "forbidden", "Wrong device secret");
  // Aged before the status is read, so a poll after the deadline answers "expired" even if nobody
  // looked at the link in between.
  records.expireIfDue(*link);
  const std::string status = (*link)["status"];
  if (status != "approved") return success({{"status", status}});
  // The session is made by the first poll after the approval and its tokens are kept in the link.
  // A repeated poll, say after a lost answer, gets the same tokens instead of a second session.
  if ((*link)["access_token"].get<std::string>().empty()) {
    const std::string method = (*link)["kind"] == "login" ? "login_approval" : "device_link";
    IssuedSession issued = accounts.issueSession((*link)["client_id"], method, (*link)["device_name"]);
    (*link)["access_token"] = issued.accessToken;
    (*link)["refresh_token"] = issued.refreshToken;
  }
  return success({{"status", "approved"},
                  {"access_token", (*link)["access_token"]},
                  {"refresh_token", (*link)["refresh_token"]}});
}

// The link the signed-in request may see by the query's or the body's code, or the refusal.
struct Found {
  // Both pointers lead into the shared state's records, so they are good only while the caller
  // holds the lock. When refused is set, link is null and must not be used.
  json::Json* link = nullptr;
  json::Json* account = nullptr;
  std::optional<BackendAnswer> refused;
};

Found find(const ReceivedRequest& request, const std::string& code, DeviceLinkRecords& records,
           AccountDirectory& accounts) {
  Found found;
  found.account = accounts.accountOfRequest(request);
  if (!found.account) {
    found.refused = refusal(401, "unauthorized", "Sign in again");
    return found;
  }
  // Checked before the lookup, so a mistyped code gets "bad_code" and a well-formed but unknown
  // one gets "link_not_found".
  if (!hasCodeShape(code)) {
    found.refused = refusal(400, "bad_code", "This is not a device code");
    return found;
  }
  found.link = records.byCode(code);
  // A login approval belongs to its account: another account does not learn of it.
  if (!found.link || ((*found.link)["kind"] == "login" && (*found.link)["client_id"] != (*found.account)["client_id"])) {
    found.link = nullptr;
    found.refused = refusal(404, "link_not_found", "No such link");
    return found;
  }
  // An expired link is still returned: info() shows its status, and approve() refuses it because
  // it is no longer pending.
  records.expireIfDue(*found.link);
  return found;
}

BackendAnswer info(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  auto lock = lockState(state);
  DeviceLinkRecords records(state, lock);
  AccountDirectory accounts(state, lock, settings);
  Found found = find(request, request.queryValue("code"), records, accounts);
  if (found.refused) return *found.refused;
  const json::Json& link = *found.link;
  return success({{"platform", link["platform"]},
                  {"app_version", link["app_version"]},
                  {"install", link["install"]},
                  {"device_name", link["device_name"]},
                  {"ip", link["ip"]},
                  {"status", link["status"]},
                  {"city", link["city"]},
                  {"country", link["country"]},
                  {"created_at", link["created_at"]},
                  {"kind", link["kind"]},
                  {"match_options", link["match_options"]},
                  {"match_required", needsMatch(link)}});
}

BackendAnswer approve(const ReceivedRequest& request, ServiceApiState& state, const BackendSettings& settings) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return refusal(400, "bad_request", "A JSON object is required");
  auto lock = lockState(state);
  DeviceLinkRecords records(state, lock);
  AccountDirectory accounts(state, lock, settings);
  Found found = find(request, bodyText(*body, "code"), records, accounts);
  if (found.refused) return *found.refused;
  json::Json& link = *found.link;
  // A link is decided once. An approved, denied or expired one gets 409, and since this comes
  // before the deny branch, an approval cannot be turned into a denial later.
  if (link["status"] != "pending") return refusal(409, "link_used", "This link was already used");
  const std::string deviceId = request.header("X-Device-ID");
  // An empty id is not compared, or two devices that both send none would count as the same one.
  if (!deviceId.empty() && deviceId == link["device_id"]) {
    return refusal(400, "same_device", "A device cannot approve its own sign-in");
  }
  const auto deny = body->find("deny");
  // Only the JSON value true denies. Without the member, or with the text "true", the request goes
  // on as an approval.
  if (deny != body->end() && deny->is_boolean() && deny->get<bool>()) {
    link["status"] = "denied";
    return success(json::Json::object());
  }
  if (needsMatch(link)) {
    const std::string picked = bodyText(*body, "match_code");
    // A missing number leaves the link pending, so the user can try again. A wrong one below ends
    // it, and the starting device has to open a new link.
    if (picked.empty()) return refusal(400, "match_required", "Pick the number the other device shows");
    if (picked != link["match_code"]) {
      // A wrong number may be a guess by someone who does not see the other screen.
      link["status"] = "denied";
      return refusal(400, "match_mismatch", "The number does not match");
    }
  }
  link["status"] = "approved";
  // poll() issues the session for this client_id, so a device link takes the approver's account
  // here. A login link already carries the same account, as find() has checked.
  if (link["kind"] == "device") link["client_id"] = (*found.account)["client_id"];
  return success(json::Json::object());
}

}  // namespace

// Start and poll need no bearer because the device calling them is not signed in yet; the secret
// stands in for it. Info and approve act for an account and are refused without one. An unmatched
// route or method returns nullopt, so this module gives no answer to it.
std::optional<BackendAnswer> DeviceLinkRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (request.route == "/device-link/start" && request.method == "POST") return start(request, state);
  if (request.route == "/device-link/poll" && request.method == "POST") return poll(request, state, _settings);
  if (request.route == "/device-link/info" && request.method == "GET") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return info(request, state, _settings);
  }
  if (request.route == "/device-link/approve" && request.method == "POST") {
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return approve(request, state, _settings);
  }
  return std::nullopt;
}

}  // namespace korvel::testing::backend
