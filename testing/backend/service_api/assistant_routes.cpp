/*
 * Serves the assistant's chat history, its device actions and the confirmation of proposals. A
 * conversation request is first named by route and method, then recorded for the test, and a
 * queued answer, if there is one, ends it there. Otherwise it works on this module's record in the
 * shared state. Two locks are involved: the object's mutex guards the test's settings and the
 * script, the state lock guards messages, proposals and outcomes. They are taken one after the
 * other, never together.
 */
#include "testing/backend/service_api/assistant_routes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "lib/crypto/uuid.h"
#include "lib/text/percent_encoding.h"
#include "testing/backend/service_api/assistant_reply_table.h"
#include "lib/text/number_text.h"

#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "assistant";

// Creates whatever collections are missing, so callers can index them without checks. "replies" is
// keyed by request id, "confirmations" and "results" by action id. The reference is valid only
// under the lock.
json::Json& record(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("messages")) mine["messages"] = json::Json::array();
  if (!mine.contains("proposals")) mine["proposals"] = json::Json::array();
  if (!mine.contains("replies")) mine["replies"] = json::Json::object();
  if (!mine.contains("confirmations")) mine["confirmations"] = json::Json::object();
  if (!mine.contains("results")) mine["results"] = json::Json::object();
  return mine;
}

std::string tokenOf(long long id) {
  // A fixed-width token that names the proposal: 40 hexadecimal characters.
  char buffer[41];
  // The buffer holds 40 digits and the terminating zero. The product wraps at 64 bits, but an odd
  // factor keeps different ids apart. Id 1 gives 32 zeros followed by 9e3779b1.
  std::snprintf(buffer, sizeof buffer, "%040llx", static_cast<unsigned long long>(id) * 2654435761ULL);
  return buffer;
}

// Proposal answers have this flat form of their own, without the "schema" the conversation's
// successes carry. An empty redirect is left out.
BackendAnswer verdict(int status, bool ok, const std::string& title, const std::string& message,
                      const std::string& redirect) {
  json::Json body{{"ok", ok}, {"title", title}, {"message", message}};
  if (!redirect.empty()) body["redirect_url"] = redirect;
  return {status, std::move(body)};
}

// The action of the history with the id, or null.
json::Json* findAction(json::Json& mine, const std::string& id) {
  // Tests can add messages of any form through addMessage, hence the checks on "actions". The
  // pointer returned leads into the history, so it must not be kept once a message is appended.
  for (json::Json& message : mine["messages"]) {
    if (!message.contains("actions") || !message["actions"].is_array()) continue;
    for (json::Json& action : message["actions"]) {
      if (action.is_object() && action.value("id", "") == id) return &action;
    }
  }
  return nullptr;
}

bool textMember(const json::Json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_string();
}

// The message request's format: a request id, a text within the limit, a known locale and
// platform, the capabilities list and the screen.
bool validMessageRequest(const json::Json& body) {
  // The type is checked before each read, because getting a string from a value of another type
  // throws.
  if (!textMember(body, "request_id") || !crypto::isUuidText(body["request_id"].get<std::string>())) return false;
  if (!textMember(body, "message")) return false;
  const std::string& typed = body["message"].get_ref<const std::string&>();
  // The limit is in bytes, so Cyrillic text reaches it with about half as many letters as Latin
  // text.
  if (typed.empty() || typed.size() > AssistantRoutes::kMaxTextBytes || !text::isValidUtf8(typed)) return false;
  if (!textMember(body, "locale")) return false;
  const std::string& locale = body["locale"].get_ref<const std::string&>();
  if (locale != "ru" && locale != "cn" && locale != "en") return false;
  if (body.value("client_platform", "") != "windows") return false;
  if (!body.contains("client_actions") || !body["client_actions"].is_array()) return false;
  if (!textMember(body, "screen")) return false;
  // Optional, but an object when present.
  if (body.contains("client_state") && !body["client_state"].is_object()) return false;
  return true;
}

// Action ids arrive escaped in the path and are compared with the history in plain form.
std::string decodedSegment(const std::string& segment) { return text::percentDecode(segment); }

// The short form for export: the action's "id" becomes "action_id", and its parameters,
// description, expiry and result are left out.
json::Json exportOf(const json::Json& message) {
  json::Json actions = json::Json::array();
  if (message.contains("actions") && message["actions"].is_array()) {
    for (const json::Json& a : message["actions"]) {
      if (!a.is_object()) continue;
      actions.push_back(json::Json{{"action_id", a.value("id", "")},
                                   {"kind", a.value("kind", "")},
                                   {"title", a.value("title", "")},
                                   {"status", a.value("status", "")}});
    }
  }
  return json::Json{{"id", message.value("id", "")},
                    {"role", message.value("role", "")},
                    {"text", message.value("text", "")},
                    {"created_at", message.value("created_at", "")},
                    {"actions", std::move(actions)}};
}

// The page of `list` that ends before the element with id `before` (the whole list without
// one), at most `limit` long; its cursor is the id of its first element when older ones exist.
std::pair<json::Json, json::Json> pageOf(const json::Json& list, const std::optional<std::string>& before,
                                         std::size_t limit) {
  // With 120 messages and a limit of 50, the first page holds indexes 70 to 119 and its cursor is
  // the id at 70. Passing that as `before` gives 20 to 69, and the next page gives 0 to 19 with a
  // null cursor. An id that is not in the list leaves the end where it is, so the newest page is
  // returned.
  std::size_t end = list.size();
  if (before) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i].value("id", "") == *before) end = i;
    }
  }
  // The comparison comes first because the sizes are unsigned: 20 minus 50 would wrap to a huge
  // index.
  const std::size_t start = end > limit ? end - limit : 0;
  json::Json page = json::Json::array();
  for (std::size_t i = start; i < end; ++i) page.push_back(list[i]);
  json::Json cursor = start > 0 ? json::Json(list[start].value("id", "")) : json::Json();
  return {std::move(page), std::move(cursor)};
}

// Tells an absent parameter from an empty one, and takes the first when a name is repeated.
std::optional<std::string> queryValue(const ReceivedRequest& request, const std::string& name) {
  for (const auto& [key, value] : request.query) {
    if (key == name) return value;
  }
  return std::nullopt;
}

}  // namespace

void AssistantRoutes::setSchema(int schema) {
  std::lock_guard<std::mutex> lock(_mutex);
  _schema = schema;
}

// Meant for a single reply: the next messages request that is not answered from the queue takes
// the actions away.
void AssistantRoutes::setNextReplyActions(json::Json actions) {
  std::lock_guard<std::mutex> lock(_mutex);
  _nextReplyActions = std::move(actions);
}

// Actions set with setNextReplyActions go before the scripted ones.
void AssistantRoutes::setScriptedReplies(bool scripted) {
  std::lock_guard<std::mutex> lock(_mutex);
  _scriptedReplies = scripted;
}

void AssistantRoutes::refuseCheckoutFields(bool refuse) {
  std::lock_guard<std::mutex> lock(_mutex);
  _refuseCheckoutFields = refuse;
}

// A queued answer replaces the normal handling entirely, so that request changes nothing in the
// history.
void AssistantRoutes::queue(const std::string& action, BackendAnswer answer) {
  std::lock_guard<std::mutex> lock(_mutex);
  _script.queue(action, std::move(answer));
}

json::Json AssistantRoutes::bodies(const std::string& action) const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _script.bodies(action);
}

// Stored exactly as given; nothing fills in an id, a time or a status.
void AssistantRoutes::addMessage(ServiceApiState& state, json::Json message) {
  auto lock = lockState(state);
  record(state, lock)["messages"].push_back(std::move(message));
}

// Returns a copy, made while the lock is still held.
json::Json AssistantRoutes::history(ServiceApiState& state) const {
  auto lock = lockState(state);
  return record(state, lock)["messages"];
}

// The id and the record are made under one lock. The proposal can then be confirmed by either its
// id or its token.
AssistantProposal AssistantRoutes::propose(ServiceApiState& state, const std::string& title,
                                           const std::string& redirectUrl) {
  auto lock = lockState(state);
  const long long id = state.nextId(lock);
  AssistantProposal made{.id = id, .token = tokenOf(id)};
  record(state, lock)["proposals"].push_back(json::Json{
      {"id", id}, {"token", made.token}, {"title", title}, {"redirect_url", redirectUrl}, {"confirmed", false}});
  return made;
}

// An unknown id answers false, like a proposal still waiting.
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
  // Covers both families of routes, so conversation() does not check the bearer again.
  if (auto refused = refuseWithoutBearer(request)) return refused;
  if (assistant) return conversation(request, state);

  if (request.method != "POST") return refusal(405, "method_not_allowed", "Method not allowed");
  auto lock = lockState(state);
  for (json::Json& p : record(state, lock)["proposals"]) {
    // The id is read from byId only when byToken is empty; the early return above guarantees that
    // one of them is set.
    const bool match = byToken ? p["token"] == (*byToken)[0] : std::to_string(p["id"].get<long long>()) == (*byId)[0];
    if (!match) continue;
    // Confirming twice succeeds both times; only the message tells the repeat apart.
    const bool again = p["confirmed"].get<bool>();
    p["confirmed"] = true;
    return verdict(200, true, p["title"].get<std::string>(), again ? "already_confirmed" : "Done",
                   p["redirect_url"].get<std::string>());
  }
  return verdict(404, false, "", "Proposal not found", "");
}

std::optional<BackendAnswer> AssistantRoutes::conversation(const ReceivedRequest& request, ServiceApiState& state) {
  const auto confirm = matchRoute("/assistant/actions/{}/confirm", request.route);
  const auto cancel = matchRoute("/assistant/actions/{}/cancel", request.route);
  const auto result = matchRoute("/assistant/actions/{}/result", request.route);
  // Stays empty unless both route and method fit, so a known route with the wrong method is a 404
  // here, unlike the 405 of the proposals.
  std::string action;
  if (request.route == "/assistant/history" && request.method == "GET") action = "history";
  if (request.route == "/assistant/history" && request.method == "DELETE") action = "delete";
  if (request.route == "/assistant/history/export" && request.method == "GET") action = "export";
  if (request.route == "/assistant/messages" && request.method == "POST") action = "messages";
  if (confirm && request.method == "POST") action = "confirm";
  if (cancel && request.method == "POST") action = "cancel";
  if (result && request.method == "POST") action = "result";
  if (action.empty()) return refusal(404, "not_found", "No such assistant resource");

  // Not judged yet: history requests need no body, and the actions that do need one refuse a
  // missing one themselves.
  const std::optional<json::Json> body = requestObject(request);
  int schema = 1;
  bool refuseCheckout = false;
  bool scripted = false;
  json::Json replyActions = json::Json::array();
  {
    // Settings are copied into locals here, so that the mutex is released before the state lock is
    // taken.
    std::lock_guard<std::mutex> lock(_mutex);
    json::Json kept = body ? *body : json::Json();
    if (action == "confirm" || action == "cancel" || action == "result") {
      const auto& segments = confirm ? *confirm : cancel ? *cancel : *result;
      // The action's id is only in the path, so it is recorded together with the body for bodies()
      // to show.
      kept = json::Json{{"id", decodedSegment(segments[0])}, {"body", body ? *body : json::Json()}};
    }
    // Recorded before any validation, so a request refused later is still visible to the test.
    _script.record(action, std::move(kept));
    if (std::optional<BackendAnswer> queued = _script.take(action)) return queued;
    schema = _schema;
    refuseCheckout = _refuseCheckoutFields;
    scripted = _scriptedReplies;
    // Taken even if the message is then refused or turns out to be a repeat.
    if (action == "messages") replyActions = std::exchange(_nextReplyActions, json::Json::array());
  }
  // Adds the schema number to successful answers only; refusals go out without it.
  const auto data = [schema](json::Json object) {
    object["schema"] = schema;
    return success(std::move(object));
  };

  auto lock = lockState(state);
  json::Json& mine = record(state, lock);
  // Read once, so the user's message and its reply carry the same time.
  const std::string at = time::formatIso8601(state.clock().wallNow());

  if (action == "history") {
    std::size_t limit = 50;
    if (std::optional<std::string> given = queryValue(request, "limit")) {
      std::optional<std::int64_t> n = text::integerText(*given);
      // Values outside 1 to 100 are refused, not clamped: 0 and 101 both get 400.
      if (!n || *n < 1 || *n > 100) return refusal(400, "invalid_request", "limit is invalid");
      limit = static_cast<std::size_t>(*n);
    }
    auto [page, cursor] = pageOf(mine["messages"], queryValue(request, "before"), limit);
    return data(json::Json{{"messages", std::move(page)},
                           {"next_cursor", std::move(cursor)},
                           {"capabilities", json::Json{{"history_export", true}}},
                           {"history_export_url", "/api/assistant/history/export"}});
  }
  if (action == "delete") {
    mine["messages"] = json::Json::array();
    // Cleared with the messages, or a reused request id would bring back a reply that is no longer
    // in the history. Proposals, confirmations and results stay.
    mine["replies"] = json::Json::object();
    return data(json::Json::object());
  }
  if (action == "export") {
    json::Json all = json::Json::array();
    // Converted before paging, which works because exportOf keeps each message's "id", the value
    // the cursor is made of.
    for (const json::Json& m : mine["messages"]) all.push_back(exportOf(m));
    auto [page, cursor] = pageOf(all, queryValue(request, "before"), kExportPage);
    return data(json::Json{{"messages", std::move(page)}, {"next_cursor", std::move(cursor)}});
  }
  if (action == "messages") {
    if (!body || !validMessageRequest(*body)) return refusal(400, "invalid_request", "The message request is invalid");
    // Presence alone is refused, whatever the value, as by a server that does not know these
    // members.
    if (refuseCheckout && (body->contains("install_channel") || body->contains("in_app_checkout"))) {
      return refusal(400, "invalid_request", "Unknown member");
    }
    const std::string requestId = (*body)["request_id"].get<std::string>();
    // Makes a retry harmless: the same request id gets the stored reply, and no second pair of
    // messages enters the history. That reply is a copy of its own, so it keeps the action's
    // status as first sent.
    if (mine["replies"].contains(requestId)) return data(json::Json{{"message", mine["replies"][requestId]}});
    mine["messages"].push_back(
        json::Json{{"id", requestId}, {"role", "user"}, {"text", (*body)["message"]}, {"created_at", at}, {"actions", json::Json::array()}});
    std::string replyText = "How can I help with the VPN?";
    if (scripted && replyActions.empty()) {
      const ScriptedReply scriptedReply = scriptedReplyFor((*body)["message"].get_ref<const std::string&>());
      replyText = scriptedReply.text;
      const json::Json& services = state.services(lock);
      std::string serviceId;
      if (services.is_array() && !services.empty() && services[0].is_object() && services[0].contains("id")) {
        const json::Json& id = services[0]["id"];
        // A string id is taken as it is, since dump() would put quotes around it; a numeric 1001
        // becomes "1001".
        serviceId = id.is_string() ? id.get<std::string>() : id.dump();
      }
      // The action expires one hour after the current time of the state's clock.
      replyActions = scriptedActions(scriptedReply, "a-" + std::to_string(state.nextId(lock)), serviceId,
                                     time::formatIso8601(state.clock().wallNow() + std::chrono::hours(1)));
    }
    json::Json reply{{"id", "m-" + std::to_string(state.nextId(lock))},
                     {"role", "assistant"},
                     {"text", std::move(replyText)},
                     {"created_at", at},
                     {"actions", std::move(replyActions)}};
    mine["messages"].push_back(reply);
    // The history and the replay table each get a copy; the original is moved only into the answer
    // below.
    mine["replies"][requestId] = reply;
    return data(json::Json{{"message", std::move(reply)}});
  }

  const auto& segments = confirm ? *confirm : cancel ? *cancel : *result;
  const std::string id = decodedSegment(segments[0]);
  // Stays valid to the end, as nothing below adds a message. After the history is deleted, its
  // actions are no longer found and get 404.
  json::Json* found = findAction(mine, id);
  if (found == nullptr) return refusal(404, "action_not_found", "No such action");
  if (action == "result") {
    const std::string status = body ? body->value("status", "") : "";
    // Also stops a request without a body, whose status reads as empty, so the body can be
    // dereferenced below.
    if (status != "completed" && status != "failed") return refusal(400, "invalid_request", "status is invalid");
    // Such an action gets its outcome from the confirm route, so a result reported by the device
    // is refused.
    if (found->value("requires_confirmation", false)) {
      return refusal(409, "confirmation_required", "The action is confirmed on the server");
    }
    mine["results"][id] = *body;
    (*found)["status"] = status;
    return data(json::Json::object());
  }
  if (action == "confirm") {
    if (!body || !textMember(*body, "request_id")) return refusal(400, "invalid_request", "request_id is required");
    const std::string requestId = (*body)["request_id"].get<std::string>();
    json::Json& confirmations = mine["confirmations"];
    // Must come before the pending check, because the first confirmation has already completed the
    // action. Confirming with "r1" twice gives the same result both times; a later "r2" gets 409.
    if (confirmations.contains(id) && confirmations[id]["request_id"] == requestId) {
      return data(json::Json{{"action", *found}, {"result", confirmations[id]["result"]}});
    }
    if (found->value("status", "") != "pending") return refusal(409, "action_not_pending", "The action is not pending");
    (*found)["status"] = "completed";
    json::Json outcome{{"action_id", id}, {"done_at", at}};
    // Stored under the action's id with the request that made it, which is what lets a retry be
    // recognised.
    confirmations[id] = json::Json{{"request_id", requestId}, {"result", outcome}};
    (*found)["result"] = outcome;
    return data(json::Json{{"action", *found}, {"result", std::move(outcome)}});
  }
  // cancel
  if (found->value("status", "") != "pending") return refusal(409, "action_not_pending", "The action is not pending");
  (*found)["status"] = "cancelled";
  // Cancelling leaves no record of the request, so a second cancel gets the 409 above instead of a
  // replay.
  return data(json::Json{{"action", *found}, {"result", nullptr}});
}

}  // namespace korvel::testing::backend
