/*
 * Takes an invitation off the shared "invitations" list and, for a claim, turns it into a
 * membership with its grants. Both routes hold _mutex from the key lookup until the answer is
 * stored, so of two requests with one key the second finds the first one's answer. The state lock
 * is taken inside _mutex. Refusals are returned without being stored, so a refused request can be
 * sent again with its key.
 */
#include "testing/backend/service_api/business_notice_routes.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "business";
constexpr std::size_t kMaxKeyBytes = 128;

// The company side's lists, made as BusinessRoutes makes them when neither asked yet.
json::Json& lists(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  // The lock parameter asks the caller to hold the state lock; use the returned reference only
  // while it is held.
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("lists")) {
    mine["lists"] = json::Json{{"organizations", json::Json::array()},
                               {"invitations", json::Json::array()},
                               {"grants", json::Json::array()},
                               {"notifications", json::Json::array()}};
  }
  return mine["lists"];
}

BackendAnswer detail(int status, const std::string& text) { return {status, json::Json{{"detail", text}}}; }

// The ids 7 and "7" both give the text 7, which is what a path segment can be compared with.
std::string idText(const json::Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

}  // namespace

json::Json BusinessNoticeRoutes::list(ServiceApiState& state, const std::string& name) {
  auto lock = lockState(state);
  // Returns a copy, so the caller can walk it after the lock is released. A name that has no list
  // gives null.
  return lists(state, lock)[name];
}

void BusinessNoticeRoutes::setList(ServiceApiState& state, const std::string& name, const json::Json& items) {
  auto lock = lockState(state);
  lists(state, lock)[name] = items;
}

std::vector<json::Json> BusinessNoticeRoutes::claims() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _claims;
}

std::optional<BackendAnswer> BusinessNoticeRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const bool claim = request.route == "/business/v1/me/invitations/claim";
  const auto decline = matchRoute("/business/v1/me/invitations/{}/decline", request.route);
  if (!claim && !decline) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  if (request.method != "POST") return detail(405, "Method not allowed");
  const std::string key = request.header("Idempotency-Key");
  if (key.empty() || key.size() > kMaxKeyBytes) return detail(422, "An Idempotency-Key is required");
  std::lock_guard<std::mutex> guard(_mutex);
  // Without this lookup a repeated claim would get 404, because its invitation has already left
  // the list.
  if (auto it = _answered.find(key); it != _answered.end()) return it->second;

  const std::optional<json::Json> body = requestObject(request);
  std::string wanted;
  if (claim) {
    if (!body) return detail(422, "A JSON object is required");
    // Kept before the consent check, so claims() also shows refused claims; a replay has returned
    // above and is not kept twice.
    _claims.push_back(*body);
    const auto consent = body->find("consent");
    if (consent == body->end() || !consent->is_boolean() || !consent->get<bool>())
      return detail(422, "Consent is required");
    const auto id = body->find("invitation_id");
    if (id == body->end() || id->is_null()) return detail(422, "\"invitation_id\" is required");
    wanted = idText(*id);
  } else {
    wanted = (*decline)[0];
  }

  auto lock = lockState(state);
  json::Json& company = lists(state, lock);
  json::Json kept = json::Json::array();
  std::optional<json::Json> found;
  for (const json::Json& invitation : company["invitations"]) {
    // Only the first match is taken out; a later entry with the same id stays in the list.
    if (!found && invitation.is_object() && invitation.contains("id") && idText(invitation["id"]) == wanted) {
      found = invitation;
    } else {
      kept.push_back(invitation);
    }
  }
  // Returns before the list is written back, so an unknown id leaves it as it was.
  if (!found) return detail(404, "Invitation not found");
  company["invitations"] = std::move(kept);
  BackendAnswer result{204, json::Json()};
  if (claim) {
    const json::Json data = found->value("data", json::Json::object());
    json::Json organization{{"id", "org-" + std::to_string(state.nextId(lock))},
                            {"name", data.is_object() ? data.value("company_name", std::string()) : std::string()},
                            {"role", "member"}};
    // This is the list behind /business/v1/organizations, not the one behind
    // /business/v1/me/organizations.
    company["organizations"].push_back(organization);
    // The VPN grants the invitation brings ("data" "grants") come with the membership.
    const json::Json grants = data.is_object() ? data.value("grants", json::Json::array()) : json::Json::array();
    for (const json::Json& grant : grants.is_array() ? grants : json::Json::array()) {
      if (!grant.is_object()) continue;
      json::Json granted = grant;
      granted["organization_id"] = organization["id"];
      granted["company_name"] = organization["name"];
      company["grants"].push_back(std::move(granted));
    }
    // Moved only here, because the loop above still reads the organization's id and name.
    result = {200, json::Json{{"organization", std::move(organization)}}};
  }
  _answered[key] = result;
  return result;
}

}  // namespace korvel::testing::backend
