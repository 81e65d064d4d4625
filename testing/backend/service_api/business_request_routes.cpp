/*
 * Files requests and serves them with their comments from one state record: "requests" is an array
 * in filing order, "comments" an object keyed by request id. Reads need only the state lock. A
 * POST first takes _mutex, looks up its key, checks the body, and then takes the state lock to
 * file the request; _mutex stays held until the answer is stored, so one key files at most one
 * request.
 */
#include "testing/backend/service_api/business_request_routes.h"

#include <utility>

#include "lib/text/utf8.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "business_requests";
constexpr std::size_t kMaxKeyBytes = 128;

// Adds whichever part is missing, so callers can index both without checking. The reference points
// into the shared state and is for use under the lock passed in.
json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("requests")) mine["requests"] = json::Json::array();
  if (!mine.contains("comments")) mine["comments"] = json::Json::object();
  return mine;
}

BackendAnswer detail(int status, const std::string& text) { return {status, json::Json{{"detail", text}}}; }

std::string idText(const json::Json& id) { return id.is_string() ? id.get<std::string>() : id.dump(); }

// What is wrong with a new request's body; none when it may be filed.
std::optional<std::string> refusal(const std::optional<json::Json>& body) {
  // The checks run in a fixed order and the first failure is the one reported, so a body with
  // several mistakes names just one.
  if (!body) return "A JSON object is required";
  const auto organization = body->find("organization_id");
  // Both "org-3" and 3 are accepted, and the value is later filed with the type it came in.
  if (organization == body->end() || !(organization->is_string() || organization->is_number_integer()))
    return "\"organization_id\" is required";
  const auto subject = body->find("subject");
  if (subject == body->end() || !subject->is_string() ||
      (subject->get<std::string>() != "slow_speed" && subject->get<std::string>() != "general"))
    return "\"subject\" must be \"slow_speed\" or \"general\"";
  const auto text = body->find("body");
  if (text == body->end() || !text->is_string() || text->get<std::string>().empty())
    return "\"body\" is required";
  // The limit counts code points, not bytes: 5000 two-byte letters take 10000 bytes and still
  // pass, while 5001 are refused.
  if (text::codePointCount(text->get<std::string>()) > BusinessRequestRoutes::kMaxBodyChars)
    return "\"body\" is too long";
  const auto consent = body->find("diagnostics_consent");
  // The answer must be given, but false is as good as true here.
  if (consent == body->end() || !consent->is_boolean()) return "\"diagnostics_consent\" must be a boolean";
  return std::nullopt;
}

}  // namespace

json::Json BusinessRequestRoutes::requests(ServiceApiState& state) {
  auto lock = lockState(state);
  return record(state, lock)["requests"];
}

void BusinessRequestRoutes::setRequests(ServiceApiState& state, const json::Json& items) {
  auto lock = lockState(state);
  // Comments are keyed by id outside this array, so a new request with an old id shows the old
  // comments again.
  record(state, lock)["requests"] = items;
}

void BusinessRequestRoutes::addComment(ServiceApiState& state, const std::string& requestId, const std::string& body) {
  auto lock = lockState(state);
  json::Json& comments = record(state, lock)["comments"];
  // The request id is not checked: a comment can be added first and shows once a request with that
  // id exists.
  if (!comments.contains(requestId)) comments[requestId] = json::Json::array();
  comments[requestId].push_back(
      json::Json{{"id", "cmt-" + std::to_string(state.nextId(lock))}, {"data", {{"body", body}}}});
}

std::optional<BackendAnswer> BusinessRequestRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const bool list = request.route == "/business/v1/me/requests";
  const auto comments = matchRoute("/business/v1/me/requests/{}/comments", request.route);
  if (!list && !comments) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  if (comments) {
    if (request.method != "GET") return detail(405, "Method not allowed");
    auto lock = lockState(state);
    json::Json& mine = record(state, lock);
    bool known = false;
    for (const json::Json& item : mine["requests"]) {
      // Ids are compared as text, so a request set with the number 7 is found under the path
      // segment 7.
      if (item.is_object() && item.contains("id") && idText(item["id"]) == (*comments)[0]) known = true;
    }
    if (!known) return detail(404, "Request not found");
    const json::Json& all = mine["comments"];
    // A known request without comments gets an empty list, not a 404. The map is const here, so
    // the index cannot create a missing entry and contains has to come first.
    json::Json items = all.contains((*comments)[0]) ? all[(*comments)[0]] : json::Json::array();
    return BackendAnswer{200, json::Json{{"items", std::move(items)}}};
  }

  if (request.method == "GET") {
    auto lock = lockState(state);
    return BackendAnswer{200, json::Json{{"items", record(state, lock)["requests"]}}};
  }
  if (request.method != "POST") return detail(405, "Method not allowed");
  const std::string key = request.header("Idempotency-Key");
  if (key.empty() || key.size() > kMaxKeyBytes) return detail(422, "An Idempotency-Key is required");
  std::lock_guard<std::mutex> guard(_mutex);
  if (auto it = _answered.find(key); it != _answered.end()) return it->second;
  const std::optional<json::Json> body = requestObject(request);
  // The refusal is not stored under the key, so a corrected body can be sent with the same key.
  if (std::optional<std::string> wrong = refusal(body)) return detail(422, *wrong);

  auto lock = lockState(state);
  // The members can be indexed directly because refusal() has just proved that all four are there.
  json::Json filed{{"id", "req-" + std::to_string(state.nextId(lock))},
                   {"organization_id", (*body)["organization_id"]},
                   {"data",
                    {{"subject", (*body)["subject"]},
                     {"status", "open"},
                     {"body", (*body)["body"]},
                     {"diagnostics_consent", (*body)["diagnostics_consent"]}}}};
  // The state gets a copy first; only then is the object moved into the answer.
  record(state, lock)["requests"].push_back(filed);
  BackendAnswer result{201, std::move(filed)};
  _answered[key] = result;
  return result;
}

}  // namespace korvel::testing::backend
