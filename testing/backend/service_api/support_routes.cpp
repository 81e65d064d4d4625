/*
 * Plays the support desk of the test account. Tickets, remembered answers and the test switches
 * sit in one JSON object of the shared state, which is read and changed with the state's lock
 * held. A request is matched to a route, checked for a bearer and, for a POST, has its body
 * validated before the lock is taken, so one refused there never touches the desk. A message or a
 * resolve changes the stored ticket, recomputes its status words and answers with a trimmed copy.
 * The static methods work on the same object, so what a test sets shows in the next answer.
 */
#include "testing/backend/service_api/support_routes.h"

#include <cstdio>
#include <string>

#include "lib/text/trim.h"
#include "lib/text/utf16.h"
#include "lib/text/utf8.h"
#include "lib/time/iso8601.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "support";
constexpr int kSlaHours = 24;

// Fills in the defaults on first use. The presence of "tickets" stands for all the keys, so a new
// key belongs in this block too. The reference points into the shared state and is good only while
// the caller holds the lock.
json::Json& desk(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("tickets")) {
    mine["tickets"] = json::Json::array();
    mine["requests"] = json::Json::object();
    mine["busy"] = false;
    mine["lag"] = 0;
    // The serial is raised before it is used, so the first ticket made here is "S4000001".
    mine["serial"] = 4000000;
  }
  return mine;
}

// The pointer leads into the array itself, so a change through it is stored; adding to the list
// may move the elements and end it. With duplicate numbers the first one stored wins.
json::Json* find(json::Json& list, const std::string& number) {
  for (json::Json& t : list) {
    if (t["number"] == number) return &t;
  }
  return nullptr;
}

std::string now(ServiceApiState& state) { return time::formatIso8601(state.clock().wallNow()); }

// The typed message, trimmed, when it is a string of valid UTF-8 within its bounds.
std::optional<std::string> typedMessage(const json::Json& body) {
  auto it = body.find("message");
  if (it == body.end() || !it->is_string()) return std::nullopt;
  const std::string& value = it->get_ref<const std::string&>();
  // A cheap bound in bytes before the text is scanned: 4000 * 4 = 16000. It counts the untrimmed
  // text, so padding beyond that is refused even when the trimmed message would fit.
  if (value.size() > SupportRoutes::kMaxMessageChars * 4 || !text::isValidUtf8(value)) return std::nullopt;
  const std::string trimmed(text::trimUnicodeSpace(value));
  // Length is in UTF-16 units, not bytes or characters: a lone emoji outside the basic plane
  // counts 2 and is too short, two of them count 4 and pass.
  const std::size_t length = text::utf16Length(trimmed);
  if (length < SupportRoutes::kMinMessageChars || length > SupportRoutes::kMaxMessageChars) return std::nullopt;
  return trimmed;
}

// A request id the client made: present, a short string.
std::optional<std::string> requestId(const json::Json& body) {
  auto it = body.find("request_id");
  if (it == body.end() || !it->is_string()) return std::nullopt;
  const std::string& value = it->get_ref<const std::string&>();
  if (value.empty() || value.size() > 64) return std::nullopt;
  return value;
}

// The status word the desk shows: who wrote last, or how the ticket closed.
void restatus(json::Json& t) {
  // The status words are derived, so the code here that changes the state, the replies or
  // last_from_support calls this afterwards. A seeded ticket keeps the words it came with until
  // then.
  if (t["state"] != "open") {
    t["status"] = t["closed_reason"] == "resolved" ? "resolved" : "closed";
    t["can_resolve"] = false;
    return;
  }
  // Replies alone do not make a ticket answered: once the customer writes again the flag is false
  // and the ticket waits for support, though its older replies are still there.
  const bool answered = !t["replies"].empty() && t.value("last_from_support", false);
  t["status"] = answered ? "answered" : "waiting_support";
  t["can_resolve"] = true;
}

json::Json message(ServiceApiState& state, std::string text) {
  return {{"text", std::move(text)}, {"created_at", now(state)}};
}

// The ticket as the client reads it: without the desk's own bookkeeping.
json::Json shown(const json::Json& t) {
  // Works on a copy, so the stored ticket keeps its marks. "resolved_lately" stays in, because the
  // list branch still has to read it before dropping it.
  json::Json copy = t;
  copy.erase("last_from_support");
  return copy;
}

BackendAnswer withStatus(int status, json::Json data) {
  BackendAnswer answer = success(std::move(data));
  answer.status = status;
  return answer;
}

BackendAnswer invalid(const std::string& what) { return refusal(422, "validation_error", what); }
BackendAnswer unknownTicket() { return refusal(404, "support_ticket_not_found", "No such ticket"); }

}  // namespace

std::optional<BackendAnswer> SupportRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  const bool list = request.route == "/support/tickets";
  const auto reply = matchRoute("/support/tickets/{}/reply", request.route);
  const auto resolve = matchRoute("/support/tickets/{}/resolve", request.route);
  // Comes before the bearer check, so a request meant for another module passes on instead of
  // being refused here.
  if (!list && !reply && !resolve) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;

  if (list && request.method == "GET") {
    auto lock = lockState(state);
    json::Json& mine = desk(state, lock);
    // One list answer uses up one step of the lag, however many tickets it holds: with a lag of 2
    // the first two lists show a resolved ticket as open, the third as closed.
    const bool lagging = mine["lag"].get<int>() > 0;
    if (lagging) mine["lag"] = mine["lag"].get<int>() - 1;
    json::Json tickets = json::Json::array();
    const json::Json& all = mine["tickets"];
    // Tickets are stored in the order they were added, so walking backwards gives the newest
    // first.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      json::Json t = shown(*it);
      // Only the copy is dressed up as open. The stored ticket stays closed, so a second resolve
      // during the lag is still refused with 409.
      if (lagging && t.value("resolved_lately", false)) {
        t["state"] = "open";
        t["status"] = "waiting_support";
        t["closed_reason"] = nullptr;
        t["resolved_by_customer"] = false;
        t["can_resolve"] = true;
      }
      t.erase("resolved_lately");
      tickets.push_back(std::move(t));
    }
    return success(json::Json{{"tickets", std::move(tickets)}});
  }
  // A GET on the reply and resolve routes ends here too.
  if (request.method != "POST") return refusal(405, "method_not_allowed", "Method not allowed");
  // Resolve needs a JSON object as well, although nothing in it is read.
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return invalid("The request is not a JSON object");

  if (list || reply) {
    const std::optional<std::string> id = requestId(*body);
    if (!id) return invalid("request_id is missing");
    std::optional<std::string> text = typedMessage(*body);
    if (!text) return invalid("message is missing, too short or too long");
    // Never stored for a reply, since a reply does not create a ticket. A new message must name a
    // category even when an open ticket then takes it and the category is dropped.
    std::string category = "other";
    if (list) {
      auto c = body->find("category");
      if (c == body->end() || !c->is_string()) return invalid("category is missing");
      category = c->get<std::string>();
    }
    auto lock = lockState(state);
    json::Json& mine = desk(state, lock);
    // The same message sent again: the answer it had.
    if (mine["requests"].contains(*id)) {
      // New messages and replies share one table, and only the id is compared: a reused id with
      // another text or ticket gets the first answer again, a 201 included, and stores nothing.
      const json::Json& first = mine["requests"][*id];
      return withStatus(first["status"].get<int>(), first["data"]);
    }
    json::Json& tickets = mine["tickets"];
    json::Json* target = nullptr;
    bool created = false;
    bool reopened = false;
    if (reply) {
      target = find(tickets, (*reply)[0]);
      if (target == nullptr) return unknownTicket();
      if ((*target)["state"] != "open") {
        (*target)["state"] = "open";
        (*target)["closed_reason"] = nullptr;
        (*target)["resolved_by_customer"] = false;
        // Left in place, the mark would let a lagging list show the reopened ticket as waiting
        // even after support had answered it.
        target->erase("resolved_lately");
        reopened = true;
      }
    } else {
      // The loop runs on past a match, so with several open tickets the one added last takes the
      // message.
      for (json::Json& t : tickets) {
        if (t["state"] == "open") target = &t;
      }
    }
    if (target == nullptr) {
      const long long serial = mine["serial"].get<long long>() + 1;
      mine["serial"] = serial;
      char number[24];
      // Pads to at least seven digits and grows beyond that; 24 bytes hold the letter, any long
      // long and the closing zero.
      std::snprintf(number, sizeof number, "S%07lld", serial);
      tickets.push_back({{"number", number},
                         {"state", "open"},
                         {"closed_reason", nullptr},
                         {"category", category},
                         // The desk's staff give a subject when they triage the ticket.
                         {"subject", ""},
                         {"created_at", now(state)},
                         {"overdue", false},
                         {"status", "waiting_support"},
                         {"resolved_by_customer", false},
                         {"previous_number", nullptr},
                         {"can_resolve", true},
                         {"messages", json::Json::array()},
                         {"replies", json::Json::array()}});
      // Taken only after the push, which may have moved the elements.
      target = &tickets.back();
      created = true;
    }
    (*target)["messages"].push_back(message(state, std::move(*text)));
    (*target)["last_from_support"] = false;
    restatus(*target);
    // The fields added below go on the copy, so they appear in this answer and its repeats but not
    // in later lists.
    json::Json ticket = shown(*target);
    ticket.erase("resolved_lately");
    ticket["sla_hours"] = kSlaHours;
    ticket["created"] = created;
    json::Json data{{"ticket", std::move(ticket)}, {"masked_email", kMaskedEmail}};
    if (reply) data["reopened"] = reopened;
    const int status = created ? 201 : 200;
    // Stored before the data is moved into the answer. Refusals are not remembered, so the same id
    // can be tried again after one.
    mine["requests"][*id] = json::Json{{"status", status}, {"data", data}};
    return withStatus(status, std::move(data));
  }

  auto lock = lockState(state);
  json::Json& mine = desk(state, lock);
  json::Json* target = find(mine["tickets"], (*resolve)[0]);
  if (target == nullptr) return unknownTicket();
  // The busy switch covers the whole desk and is looked at before the state, so a closed ticket
  // also answers busy while it is on.
  if (mine["busy"].get<bool>()) return refusal(409, "support_ticket_busy", "The ticket is being worked on");
  if ((*target)["state"] != "open") return refusal(409, "support_ticket_closed", "The ticket is closed");
  (*target)["state"] = "closed";
  (*target)["closed_reason"] = "resolved";
  (*target)["resolved_by_customer"] = true;
  (*target)["resolved_lately"] = true;
  restatus(*target);
  json::Json ticket = shown(*target);
  ticket.erase("resolved_lately");
  return success(json::Json{{"ticket", std::move(ticket)}});
}

std::optional<json::Json> SupportRoutes::ticket(ServiceApiState& state, const std::string& number) {
  auto lock = lockState(state);
  json::Json* t = find(desk(state, lock)["tickets"], number);
  if (t == nullptr) return std::nullopt;
  return shown(*t);
}

// Stores the ticket as given: the number is not compared with existing ones and the status words
// are not derived.
void SupportRoutes::seedTicket(ServiceApiState& state, json::Json ticket) {
  auto lock = lockState(state);
  desk(state, lock)["tickets"].push_back(std::move(ticket));
}

bool SupportRoutes::addSupportReply(ServiceApiState& state, const std::string& number, const std::string& text,
                                    bool attachment) {
  auto lock = lockState(state);
  json::Json* t = find(desk(state, lock)["tickets"], number);
  if (t == nullptr) return false;
  // A seeded ticket may come without a replies array, so one is made before the push.
  if (!t->contains("replies") || !(*t)["replies"].is_array()) (*t)["replies"] = json::Json::array();
  (*t)["replies"].push_back(
      {{"id", state.nextId(lock)}, {"text", text}, {"created_at", now(state)}, {"has_attachment", attachment}});
  (*t)["last_from_support"] = true;
  // A reply to a closed ticket is kept but does not reopen it; its status stays "resolved" or
  // "closed".
  restatus(*t);
  return true;
}

void SupportRoutes::setResolveBusy(ServiceApiState& state, bool busy) {
  auto lock = lockState(state);
  desk(state, lock)["busy"] = busy;
}

void SupportRoutes::setResolveLag(ServiceApiState& state, int answers) {
  auto lock = lockState(state);
  // Replaces what was left of an earlier lag; zero or less turns it off.
  desk(state, lock)["lag"] = answers;
}

}  // namespace korvel::testing::backend
