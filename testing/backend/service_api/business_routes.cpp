/*
 * Answers for two separate sets of data in the "business" module. The membership side has
 * "organizations" and an "invitations" object keyed by code, which invite() fills and accept and
 * leave change. The company side has the arrays under "lists", which BusinessNoticeRoutes also
 * edits. answer() offers each request to companySide() first and goes on to the membership routes
 * only when that returns nothing. Accept and leave keep their successful answers by key for
 * replay.
 */
#include "testing/backend/service_api/business_routes.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "business";
constexpr std::size_t kMaxKeyBytes = 128;

// Fills in only what is missing, since BusinessNoticeRoutes may already have made "lists" in the
// same module. The "organizations" and "invitations" at the top level are not the arrays of the
// same names inside "lists"; a change to one does not show in the other.
json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("organizations")) mine["organizations"] = json::Json::array();
  if (!mine.contains("invitations")) mine["invitations"] = json::Json::object();
  if (!mine.contains("lists")) {
    mine["lists"] = json::Json{{"organizations", json::Json::array()},
                               {"invitations", json::Json::array()},
                               {"grants", json::Json::array()},
                               {"notifications", json::Json::array()}};
  }
  if (!mine.contains("policies")) mine["policies"] = json::Json::object();
  return mine;
}

BackendAnswer detail(int status, const std::string& text) { return {status, json::Json{{"detail", text}}}; }

// The list that a GET of the company side answers, by route; none for other routes.
std::optional<std::string> listOfRoute(const std::string& route) {
  if (route == "/business/v1/organizations") return "organizations";
  if (route == "/business/v1/me/invitations") return "invitations";
  if (route == "/business/v1/me/vpn-grants") return "grants";
  if (route == "/business/v1/me/notifications") return "notifications";
  return std::nullopt;
}

}  // namespace

std::string BusinessRoutes::invite(ServiceApiState& state, const std::string& code, const std::string& organization) {
  auto lock = lockState(state);
  const std::string id = "org-" + std::to_string(state.nextId(lock));
  // Using a code again replaces its invitation with a new id and "accepted" false, so the code can
  // be accepted once more. The id is fixed here and becomes the organization's id on acceptance,
  // so a test can use it to leave.
  record(state, lock)["invitations"][code] = json::Json{{"id", id}, {"name", organization}, {"accepted", false}};
  return id;
}

json::Json BusinessRoutes::organizations(ServiceApiState& state) const {
  auto lock = lockState(state);
  return record(state, lock)["organizations"];
}

void BusinessRoutes::setCompany(ServiceApiState& state, const json::Json& lists) {
  auto lock = lockState(state);
  json::Json& mine = record(state, lock);
  // Just these four names are copied; other members of the argument are ignored.
  for (const char* name : {"organizations", "invitations", "grants", "notifications"}) {
    if (lists.contains(name)) mine["lists"][name] = lists[name];
  }
}

void BusinessRoutes::setPolicy(ServiceApiState& state, const std::string& serviceId, const json::Json& policy) {
  auto lock = lockState(state);
  record(state, lock)["policies"][serviceId] = policy;
}

json::Json BusinessRoutes::notifications(ServiceApiState& state) const {
  auto lock = lockState(state);
  return record(state, lock)["lists"]["notifications"];
}

// Returns nothing for a route it does not own, which lets answer() carry on with the others.
std::optional<BackendAnswer> BusinessRoutes::companySide(const ReceivedRequest& request, ServiceApiState& state) {
  const std::optional<std::string> list = listOfRoute(request.route);
  const auto policy = matchRoute("/business/v1/me/services/{}/policy", request.route);
  const auto notification = matchRoute("/business/v1/me/notifications/{}", request.route);
  if (!list && !policy && !notification) return std::nullopt;
  if (policy) {
    auto lock = lockState(state);
    const json::Json& policies = record(state, lock)["policies"];
    // This comes before the bearer check, so a policy no test has set is left unanswered here
    // whether or not the request has a bearer.
    if (request.method != "GET" || !policies.contains((*policy)[0])) return std::nullopt;  // the fixtures'
    if (auto refused = refuseWithoutBearer(request)) return refused;
    return BackendAnswer{200, policies[(*policy)[0]]};
  }
  if (auto refused = refuseWithoutBearer(request)) return refused;
  if (list) {
    if (request.method != "GET") return detail(405, "Method not allowed");
    auto lock = lockState(state);
    // The list is copied into the answer while the lock is held, so later changes do not reach it.
    return BackendAnswer{200, json::Json{{"items", record(state, lock)["lists"][*list]}}};
  }
  if (request.method != "PATCH") return detail(405, "Method not allowed");
  // The key is required here but goes into neither _answered nor _applied, so keysApplied() does
  // not count these changes.
  const std::string key = request.header("Idempotency-Key");
  if (key.empty() || key.size() > kMaxKeyBytes) return detail(422, "An Idempotency-Key is required");
  const std::optional<json::Json> body = requestObject(request);
  if (!body || !body->contains("read") || !(*body)["read"].is_boolean()) return detail(422, "\"read\" is required");
  auto lock = lockState(state);
  for (json::Json& item : record(state, lock)["lists"]["notifications"]) {
    if (!item.is_object() || !item.contains("id")) continue;
    const json::Json& id = item["id"];
    // A numeric id is turned into text first, so 7 matches the path segment 7.
    const std::string text = id.is_string() ? id.get<std::string>() : id.dump();
    if (text != (*notification)[0]) continue;
    // Missing "data", or "data" that is not an object, is replaced by an empty object so that
    // "read" can be set in it.
    if (!item.contains("data") || !item["data"].is_object()) item["data"] = json::Json::object();
    item["data"]["read"] = (*body)["read"];
    // Stops at the first match, so a second notification with the same id keeps its state.
    return BackendAnswer{200, item};
  }
  return detail(404, "Notification not found");
}

std::map<std::string, int> BusinessRoutes::keysApplied() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _applied;
}

std::optional<BackendAnswer> BusinessRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  if (std::optional<BackendAnswer> company = companySide(request, state)) return company;
  const bool list = request.route == "/business/v1/me/organizations";
  const auto accept = matchRoute("/business/v1/invitations/{}/accept", request.route);
  const auto leave = matchRoute("/business/v1/me/organizations/{}", request.route);
  if (!list && !accept && !leave) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  if (list) {
    if (request.method != "GET") return detail(405, "Method not allowed");
    auto lock = lockState(state);
    return BackendAnswer{200, json::Json{{"organizations", record(state, lock)["organizations"]}}};
  }
  if ((accept && request.method != "POST") || (leave && request.method != "DELETE")) {
    return detail(405, "Method not allowed");
  }
  const std::string key = request.header("Idempotency-Key");
  if (key.empty() || key.size() > kMaxKeyBytes) return detail(422, "An Idempotency-Key is required");
  {
    std::lock_guard<std::mutex> lock(_mutex);
    // Without this replay a repeated accept would get 409 and a repeated leave 404, since the
    // first request has already made the change.
    if (auto it = _answered.find(key); it != _answered.end()) return it->second;
  }

  BackendAnswer result;
  bool changed = false;
  {
    auto lock = lockState(state);
    json::Json& mine = record(state, lock);
    if (accept) {
      const std::string& code = (*accept)[0];
      if (!mine["invitations"].contains(code)) return detail(404, "Invitation not found");
      json::Json& invitation = mine["invitations"][code];
      // Leaving the organization does not reset the flag, so the code still gets 409 afterwards,
      // until invite() sets it anew.
      if (invitation["accepted"].get<bool>()) return detail(409, "Invitation already accepted");
      invitation["accepted"] = true;
      json::Json organization{{"id", invitation["id"]}, {"name", invitation["name"]}, {"role", "member"}};
      mine["organizations"].push_back(organization);
      result = {200, json::Json{{"organization", organization}}};
      changed = true;
    } else {
      json::Json& joined = mine["organizations"];
      json::Json kept = json::Json::array();
      for (const json::Json& o : joined) {
        // Keeps each organization whose id differs, so all entries with the given id are dropped.
        if (o["id"] != (*leave)[0]) kept.push_back(o);
      }
      // An equal size means nothing was dropped, so the id is unknown and the stored array is left
      // alone.
      if (kept.size() == joined.size()) return detail(404, "Organization not found");
      joined = std::move(kept);
      result = {204, json::Json()};
      changed = true;
    }
  }
  std::lock_guard<std::mutex> lock(_mutex);
  // Only successes get this far: the 404 and 409 answers returned above, so they are not stored
  // and their key can be tried again.
  _answered[key] = result;
  // A replay returns at the lookup and adds nothing, so a count above one would show that a key
  // changed the state twice.
  if (changed) ++_applied[key];
  return result;
}

}  // namespace korvel::testing::backend
