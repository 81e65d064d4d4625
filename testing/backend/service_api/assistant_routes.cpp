#include "testing/backend/service_api/assistant_routes.h"

#include <cstdio>

#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "assistant";

json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("messages")) mine["messages"] = json::Json::array();
  if (!mine.contains("proposals")) mine["proposals"] = json::Json::array();
  return mine;
}

std::string tokenOf(long long id) {
  // A fixed-width token that names the proposal: 40 hexadecimal characters.
  char buffer[41];
  std::snprintf(buffer, sizeof buffer, "%040llx", static_cast<unsigned long long>(id) * 2654435761ULL);
  return buffer;
}

BackendAnswer verdict(int status, bool ok, const std::string& title, const std::string& message,
                      const std::string& redirect) {
  json::Json body{{"ok", ok}, {"title", title}, {"message", message}};
  if (!redirect.empty()) body["redirect_url"] = redirect;
  return {status, std::move(body)};
}

}  // namespace

void AssistantRoutes::setSchema(int schema) {
  std::lock_guard<std::mutex> lock(_mutex);
  _schema = schema;
}

AssistantProposal AssistantRoutes::propose(ServiceApiState& state, const std::string& title,
                                           const std::string& redirectUrl) {
  auto lock = lockState(state);
  const long long id = state.nextId(lock);
  AssistantProposal made{.id = id, .token = tokenOf(id)};
  record(state, lock)["proposals"].push_back(json::Json{
      {"id", id}, {"token", made.token}, {"title", title}, {"redirect_url", redirectUrl}, {"confirmed", false}});
  return made;
}

bool AssistantRoutes::confirmed(ServiceApiState& state, long long id) const {
  auto lock = lockState(state);
  for (const json::Json& p : record(state, lock)["proposals"]) {
    if (p["id"] == id) return p["confirmed"].get<bool>();
  }
  return false;
}

std::optional<BackendAnswer> AssistantRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const auto byId = matchRoute("/account/proposals/{}/confirm", request.route);
  const auto byToken = matchRoute("/account/proposals/token/{}/confirm", request.route);
  const bool assistant = request.route.starts_with("/assistant/");
  if (!byId && !byToken && !assistant) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  int schema = 1;
  {
    std::lock_guard<std::mutex> lock(_mutex);
    schema = _schema;
  }

  if (byId || byToken) {
    if (request.method != "POST") return refusal(405, "method_not_allowed", "Method not allowed");
    auto lock = lockState(state);
    for (json::Json& p : record(state, lock)["proposals"]) {
      const bool match = byToken ? p["token"] == (*byToken)[0] : std::to_string(p["id"].get<long long>()) == (*byId)[0];
      if (!match) continue;
      const bool again = p["confirmed"].get<bool>();
      p["confirmed"] = true;
      return verdict(200, true, p["title"].get<std::string>(), again ? "already_confirmed" : "Done",
                     p["redirect_url"].get<std::string>());
    }
    return verdict(404, false, "", "Proposal not found", "");
  }

  auto lock = lockState(state);
  json::Json& mine = record(state, lock);
  if (request.route == "/assistant/messages" && request.method == "POST") {
    const std::optional<json::Json> body = requestObject(request);
    auto text = body ? body->find("text") : json::Json::const_iterator();
    if (!body || text == body->end() || !text->is_string() || text->get_ref<const std::string&>().empty()) {
      return refusal(422, "validation_error", "text is required");
    }
    const std::string& typed = text->get_ref<const std::string&>();
    if (typed.size() > kMaxTextBytes || !text::isValidUtf8(typed)) {
      return refusal(422, "message_too_long", "The message is too long");
    }
    const std::string at = time::formatIso8601(state.clock().wallNow());
    const long long id = state.nextId(lock);
    mine["messages"].push_back(json::Json{{"id", id}, {"role", "user"}, {"text", typed}, {"at", at}});
    json::Json reply{{"id", state.nextId(lock)}, {"role", "assistant"}, {"text", "How can I help with the VPN?"}, {"at", at}};
    mine["messages"].push_back(reply);
    return success(json::Json{{"schema", schema}, {"message_id", id}, {"reply", std::move(reply)}});
  }
  if (request.route == "/assistant/history" && request.method == "GET") {
    return success(json::Json{{"schema", schema}, {"messages", mine["messages"]}});
  }
  return refusal(404, "not_found", "No such assistant resource");
}

}  // namespace korvel::testing::backend
