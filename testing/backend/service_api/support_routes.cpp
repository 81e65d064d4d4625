#include "testing/backend/service_api/support_routes.h"

#include <string>

#include "lib/text/utf16.h"
#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "support";

// A text member the user typed: present, a string, valid UTF-8, not blank and within bound.
std::optional<std::string> typedText(const json::Json& body, const char* key, std::size_t maxBytes) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return std::nullopt;
  const std::string& value = it->get_ref<const std::string&>();
  if (value.empty() || value.size() > maxBytes || !text::isValidUtf8(value)) return std::nullopt;
  if (value.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return value;
}

json::Json& tickets(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("tickets")) mine["tickets"] = json::Json::array();
  return mine["tickets"];
}

json::Json* ticket(json::Json& list, const std::string& id) {
  for (json::Json& t : list) {
    if (t["id"] == id) return &t;
  }
  return nullptr;
}

json::Json message(ServiceApiState& state, const ServiceApiState::Lock& lock, std::string body) {
  return {{"id", std::to_string(state.nextId(lock))},
          {"author", "user"},
          {"body", std::move(body)},
          {"created_at", time::formatIso8601(state.clock().wallNow())}};
}

BackendAnswer created(json::Json data) {
  BackendAnswer answer = success(std::move(data));
  answer.status = 201;
  return answer;
}

BackendAnswer invalid(const std::string& what) { return refusal(422, "validation_error", what); }

}  // namespace

std::optional<BackendAnswer> SupportRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const bool list = request.route == "/support/tickets";
  const auto one = matchRoute("/support/tickets/{}", request.route);
  const auto reply = matchRoute("/support/tickets/{}/messages", request.route);
  if (!list && !one && !reply) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  if (list && request.method == "GET") {
    auto lock = lockState(state);
    json::Json summaries = json::Json::array();
    const json::Json& all = tickets(state, lock);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      json::Json summary = *it;
      summary.erase("messages");
      summaries.push_back(std::move(summary));
    }
    return success(json::Json{{"tickets", std::move(summaries)}});
  }
  if (list && request.method == "POST") {
    const std::optional<json::Json> body = requestObject(request);
    if (!body) return invalid("The request is not a JSON object");
    const std::optional<std::string> subject = typedText(*body, "subject", kMaxSubjectChars * 4);
    if (!subject || text::utf16Length(*subject) > kMaxSubjectChars) return invalid("subject is missing or too long");
    std::optional<std::string> text = typedText(*body, "message", kMaxMessageBytes);
    if (!text) return invalid("message is missing or too long");
    std::string category = "general";
    if (auto c = typedText(*body, "category", 64)) category = *c;
    auto lock = lockState(state);
    json::Json made{{"id", std::to_string(state.nextId(lock))},
                    {"subject", *subject},
                    {"category", category},
                    {"status", "open"},
                    {"created_at", time::formatIso8601(state.clock().wallNow())},
                    {"messages", json::Json::array()}};
    made["messages"].push_back(message(state, lock, std::move(*text)));
    tickets(state, lock).push_back(made);
    return created(std::move(made));
  }
  const std::string id = one ? (*one)[0] : (*reply)[0];
  if (one && request.method == "GET") {
    auto lock = lockState(state);
    if (json::Json* t = ticket(tickets(state, lock), id)) return success(*t);
    return refusal(404, "ticket_not_found", "No such ticket");
  }
  if (reply && request.method == "POST") {
    const std::optional<json::Json> body = requestObject(request);
    std::optional<std::string> text = body ? typedText(*body, "message", kMaxMessageBytes) : std::nullopt;
    if (!text) return invalid("message is missing or too long");
    auto lock = lockState(state);
    json::Json* t = ticket(tickets(state, lock), id);
    if (t == nullptr) return refusal(404, "ticket_not_found", "No such ticket");
    (*t)["messages"].push_back(message(state, lock, std::move(*text)));
    return created(*t);
  }
  return refusal(405, "method_not_allowed", "Method not allowed");
}

}  // namespace korvel::testing::backend
