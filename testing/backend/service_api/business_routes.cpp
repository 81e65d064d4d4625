#include "testing/backend/service_api/business_routes.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "business";
constexpr std::size_t kMaxKeyBytes = 128;

json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("organizations")) mine["organizations"] = json::Json::array();
  if (!mine.contains("invitations")) mine["invitations"] = json::Json::object();
  return mine;
}

BackendAnswer detail(int status, const std::string& text) { return {status, json::Json{{"detail", text}}}; }

}  // namespace

std::string BusinessRoutes::invite(ServiceApiState& state, const std::string& code, const std::string& organization) {
  auto lock = lockState(state);
  const std::string id = "org-" + std::to_string(state.nextId(lock));
  record(state, lock)["invitations"][code] = json::Json{{"id", id}, {"name", organization}, {"accepted", false}};
  return id;
}

json::Json BusinessRoutes::organizations(ServiceApiState& state) const {
  auto lock = lockState(state);
  return record(state, lock)["organizations"];
}

std::map<std::string, int> BusinessRoutes::keysApplied() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _applied;
}

std::optional<BackendAnswer> BusinessRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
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
        if (o["id"] != (*leave)[0]) kept.push_back(o);
      }
      if (kept.size() == joined.size()) return detail(404, "Organization not found");
      joined = std::move(kept);
      result = {204, json::Json()};
      changed = true;
    }
  }
  std::lock_guard<std::mutex> lock(_mutex);
  _answered[key] = result;
  if (changed) ++_applied[key];
  return result;
}

}  // namespace korvel::testing::backend
