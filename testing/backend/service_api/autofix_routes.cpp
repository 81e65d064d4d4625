/*
 * Answers the requests that start, poll, apply and give feedback on a fix for a service, by
 * playing back a scripted session. A start stores the fix as a JSON record in the shared state and
 * ties it to the session chosen at that moment; polls copy the session's entries into the record
 * one after another, and an apply runs the scripted effect on the service and settles the fix. Two
 * locks are in play: the state's lock guards the fix records and services, _mutex guards the
 * scripts, sessions and switches. Where both are held, the state's lock is taken first.
 */
#include "testing/backend/service_api/autofix_routes.h"

#include <exception>
#include <mutex>
#include <utility>

#include "lib/text/ascii_case.h"
#include "testing/backend/core/json_input.h"
#include "testing/backend/service_api/catalogue_routes.h"

namespace korvel::testing::backend {

namespace {

constexpr const char* kModule = "autofix";
// The members of a fix that its poll answers; the others are the backend's own records.
constexpr const char* kPublicKeys[] = {"fix_id",       "service_id", "status", "steps", "solution",
                                       "alternatives", "escalated",  "reason", "error"};
// The members a scripted state may set (the ids are the fix's own).
constexpr const char* kStateKeys[] = {"status", "steps", "solution", "alternatives", "escalated", "reason", "error"};

// The autofix API names its refusals' codes "code", beside the envelope's "error_code".
BackendAnswer autofixRefusal(int status, const std::string& code, const std::string& message) {
  BackendAnswer answer = refusal(status, code, message);
  answer.body["code"] = code;
  return answer;
}

// Creates the "fixes" object on first use, so callers may index it at once. The reference points
// into the shared state and may be used only while the caller holds the lock it passed in.
json::Json& fixes(ServiceApiState& state, const ServiceApiState::Lock& lock) {
  json::Json& mine = state.module(lock, kModule);
  if (!mine.contains("fixes")) mine["fixes"] = json::Json::object();
  return mine["fixes"];
}

// Members the fix does not have are left out of the view, not answered as null.
json::Json publicView(const json::Json& fix) {
  json::Json view = json::Json::object();
  for (const char* key : kPublicKeys) {
    if (auto it = fix.find(key); it != fix.end()) view[key] = *it;
  }
  return view;
}

// A text member of a request body; empty when absent or not a text.
std::string textMember(const json::Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A fix that runs blocks a second one for its service; one that waits for a choice does not.
bool runs(const json::Json& fix) { return fix["status"] == "running" || fix["status"] == "applying"; }

// An absent, non-text or over-long attempt id (more than 128 bytes) is ignored without refusing
// the request. Repeated ids are kept, in the order they came.
void recordAttempt(json::Json& fix, const json::Json& body) {
  auto it = body.find("attempt_id");
  if (it == body.end() || !it->is_string() || it->get_ref<const std::string&>().size() > 128) return;
  fix["attempt_ids"].push_back(*it);
}

// The solution the fix's present state offers at `position`: 0 the main one, 1.. the
// alternatives; null when there is none.
json::Json offered(const json::Json& fix, long long position) {
  // Only an object counts as a main solution; a missing member or another type gives null, which
  // apply refuses as "No such choice".
  if (position == 0) {
    auto it = fix.find("solution");
    return it != fix.end() && it->is_object() ? *it : json::Json();
  }
  auto alternatives = fix.find("alternatives");
  // The range is checked before the cast to an unsigned index. With two alternatives, position 2
  // reads index 1, while 3 and -1 give null.
  if (position < 0 || alternatives == fix.end() || !alternatives->is_array() ||
      position > static_cast<long long>(alternatives->size())) {
    return json::Json();
  }
  const json::Json& chosen = (*alternatives)[static_cast<std::size_t>(position - 1)];
  return chosen.is_object() ? chosen : json::Json();
}

// A move whose target is where the service already is: by the catalogue's location code, or
// by "City, CC" against the service's location text.
bool movesToItsOwnPlace(const json::Json& solution, const json::Json& service) {
  if (!solution.is_object() || solution.value("kind", json::Json()) != "change_location") return false;
  auto target = solution.find("target");
  if (target == solution.end() || !target->is_object()) return false;
  const std::string region = textMember(*target, "region");
  // An empty region is not compared, since it would equal the empty text of a service without a
  // location code. A region that differs does not decide the matter: the city is still tried.
  if (!region.empty() && text::equalsIgnoringAsciiCase(region, textMember(service, "location_key"))) return true;
  const std::string city = textMember(*target, "city");
  const std::string country = textMember(*target, "country");
  const std::string location = textMember(service, "location");
  // City "Oslo" and country "NO" match a location text of "oslo, no". Both parts must be present,
  // or the joined text would mean nothing.
  return !city.empty() && !country.empty() && text::equalsIgnoringAsciiCase(city + ", " + country, location);
}

// Leaves out of a fix's alternatives every move to the service's own place (a scripted
// session does not know where an earlier fix moved the service) and keeps, for each
// alternative left, the session's position it came from, so that an apply still answers as
// the session says for that solution.
void dropMovesToItsOwnPlace(json::Json& fix, const json::Json* service) {
  // The positions belong to the alternatives of one poll. Left over from an earlier poll, they
  // would send a choice to the wrong solution of the session.
  fix.erase("session_positions");
  auto alternatives = fix.find("alternatives");
  if (service == nullptr || alternatives == fix.end() || !alternatives->is_array()) return;
  json::Json kept = json::Json::array();
  json::Json positions = json::Json::array();
  long long position = 0;
  for (const json::Json& alternative : *alternatives) {
    // The count goes up before a move is dropped, so positions stay those of the session. From
    // alternatives A, B, C with B dropped, A and C are kept with positions [1, 3].
    if (alternative.is_object()) ++position;
    if (movesToItsOwnPlace(alternative, *service)) continue;
    kept.push_back(alternative);
    if (alternative.is_object()) positions.push_back(position);
  }
  // With nothing dropped no positions are stored, and sessionPosition then answers the offered
  // position unchanged.
  if (kept.size() == alternatives->size()) return;
  *alternatives = std::move(kept);
  fix["session_positions"] = std::move(positions);
}

// The session's position of the solution the fix offers at `position`.
int sessionPosition(const json::Json& fix, int position) {
  // Position 0, the main solution, is never renumbered because only alternatives are dropped. With
  // stored positions [1, 3], the offered position 2 becomes the session's 3.
  auto positions = fix.find("session_positions");
  if (position <= 0 || positions == fix.end() || !positions->is_array() ||
      position > static_cast<int>(positions->size())) {
    return position;
  }
  return (*positions)[static_cast<std::size_t>(position - 1)].get<int>();
}

// A settled fix takes no further choice, whatever status its apply left. A fix with "no_solution"
// still waits for one when it carries a main solution object; alternatives alone are not enough.
bool awaitsChoice(const json::Json& fix) {
  if (fix.value("settled", false) || fix.value("applying_now", false)) return false;
  return fix["status"] == "ready" || (fix["status"] == "no_solution" && !offered(fix, 0).is_null());
}

// Appends to the present version, so "v1" with the next id 7 becomes "v1-fixed-7", and a later
// change extends that text again. The id comes from the same source as the fix numbers.
std::string nextVersion(ServiceApiState& state, const ServiceApiState::Lock& lock, const json::Json& service) {
  auto it = service.find("configuration_version");
  const std::string now = it != service.end() && it->is_string() ? it->get<std::string>() : std::string();
  return now + "-fixed-" + std::to_string(state.nextId(lock));
}

// Makes the protocol the service's current one and the first in its list: b chosen from [a, b, c]
// gives [b, a, c]. An entry matches by "id" or by "protocol", and a matching entry keeps its own
// members.
void preferProtocol(json::Json& service, const std::string& protocol) {
  service["protocol_id"] = protocol;
  json::Json list = json::Json::array();
  // Stands in when the service lists no such protocol, so the list still begins with the chosen
  // one.
  json::Json chosen{{"id", protocol}, {"name", protocol}, {"protocol", protocol}, {"artefact_kinds", json::Json::array()}};
  auto protocols = service.find("protocols");
  if (protocols != service.end() && protocols->is_array()) {
    for (const json::Json& entry : *protocols) {
      const bool same = entry.is_object() && (entry.value("id", "") == protocol || entry.value("protocol", "") == protocol);
      if (same) {
        chosen = entry;
      } else {
        list.push_back(entry);
      }
    }
  }
  list.insert(list.begin(), std::move(chosen));
  service["protocols"] = std::move(list);
}

}  // namespace

AutofixRoutes::AutofixRoutes(CatalogueRoutes& catalogue) : _catalogue(catalogue) {}

// Takes effect with the next start. Fixes already started hold their own pointer to the earlier
// script, which is const and stays alive as long as they refer to it.
void AutofixRoutes::script(const std::string& serviceId, AutofixScript script) {
  std::lock_guard<std::mutex> lock(_mutex);
  _scripts[serviceId] = std::make_shared<const AutofixScript>(std::move(script));
}

// Later starts for the service fall back to the standard session; fixes already started keep
// theirs.
void AutofixRoutes::clearScript(const std::string& serviceId) {
  std::lock_guard<std::mutex> lock(_mutex);
  _scripts.erase(serviceId);
}

// Turning this off answers 404 on the four routes for all services, including polls of fixes
// already started. The fix records stay as they are.
void AutofixRoutes::setAvailable(bool available) {
  std::lock_guard<std::mutex> lock(_mutex);
  _available = available;
}

// Adds to the overall switch and does not override it: making one service available has no effect
// while setAvailable(false) holds.
void AutofixRoutes::setAvailableFor(const std::string& serviceId, bool available) {
  std::lock_guard<std::mutex> lock(_mutex);
  if (available) {
    _unavailable.erase(serviceId);
  } else {
    _unavailable.insert(serviceId);
  }
}

// Applies to one start only. A null value still refuses that start, but without "retry_after_sec".
void AutofixRoutes::limitNextStart(json::Json retryAfter) {
  std::lock_guard<std::mutex> lock(_mutex);
  _limitNext = std::move(retryAfter);
}

// Returns a copy of the whole record, with the members a poll does not show, such as "polls",
// "applied" and "feedback"; null for an unknown id.
json::Json AutofixRoutes::fix(ServiceApiState& state, const std::string& fixId) const {
  auto lock = lockState(state);
  json::Json& all = fixes(state, lock);
  return all.contains(fixId) ? all[fixId] : json::Json();
}

std::string AutofixRoutes::latestFixId(ServiceApiState& state, const std::string& serviceId) const {
  auto lock = lockState(state);
  std::string latest;
  long long latestNumber = -1;
  // Compares the stored numbers because ids do not sort by age as text: "fix-10" comes before
  // "fix-9". A service without fixes gives an empty id.
  for (const auto& [id, fix] : fixes(state, lock).items()) {
    if (fix["service_id"] == serviceId && fix.value("number", 0LL) > latestNumber) {
      latestNumber = fix.value("number", 0LL);
      latest = id;
    }
  }
  return latest;
}

std::shared_ptr<const AutofixScript> AutofixRoutes::sessionFor(const std::string& serviceId) {
  static const std::shared_ptr<const AutofixScript> kStandard =
      std::make_shared<const AutofixScript>(AutofixScript::standard());
  std::lock_guard<std::mutex> lock(_mutex);
  auto it = _scripts.find(serviceId);
  return it == _scripts.end() ? kStandard : it->second;
}

// Null when no session is kept for the fix. poll then answers the record as it stands, and apply
// uses a default AutofixApplyAnswer.
std::shared_ptr<const AutofixScript> AutofixRoutes::sessionOf(const std::string& fixId) {
  std::lock_guard<std::mutex> lock(_mutex);
  auto it = _sessions.find(fixId);
  return it == _sessions.end() ? nullptr : it->second;
}

std::optional<BackendAnswer> AutofixRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  std::optional<BackendAnswer> answered = route(request, state);
  // Refusals made elsewhere (an unknown service, a move the catalogue refuses) carry their
  // code the autofix way too.
  if (answered && answered->status >= 400 && answered->body.is_object() && !answered->body.contains("code") &&
      answered->body.contains("error_code")) {
    answered->body["code"] = answered->body["error_code"];
  }
  return answered;
}

std::optional<BackendAnswer> AutofixRoutes::route(const ReceivedRequest& request, ServiceApiState& state) {
  const auto start = matchRoute("/services/{}/autofix", request.route);
  const auto poll = matchRoute("/services/{}/autofix/{}", request.route);
  const auto apply = matchRoute("/services/{}/autofix/{}/apply", request.route);
  const auto feedback = matchRoute("/services/{}/autofix/{}/feedback", request.route);
  // No value means that the path is none of the four autofix paths; a known path with the wrong
  // method is answered with 405 further down.
  if (!start && !poll && !apply && !feedback) return std::nullopt;
  if (auto refused = refuseWithoutBearer(request)) return refused;
  const std::vector<std::string>& ids = start ? *start : poll ? *poll : apply ? *apply : *feedback;
  const std::string& serviceId = ids[0];
  std::optional<json::Json> limit;
  {
    // This lock ends before the state's lock is taken. start takes _mutex while it holds the
    // state's lock, so nesting them the other way round here could deadlock.
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_available || _unavailable.contains(serviceId)) {
      return autofixRefusal(404, "autofix_unavailable", "Autofix is not available");
    }
    // The limit is read and cleared in one step, so two starts cannot both meet it. Only a POST to
    // the start path uses it up, even when the service then proves unknown.
    if (start && request.method == "POST") limit = std::exchange(_limitNext, std::nullopt);
  }
  {
    auto lock = lockState(state);
    if (state.service(lock, serviceId) == nullptr) return serviceNotFound(serviceId);
  }
  if (start) {
    if (request.method != "POST") return autofixRefusal(405, "method_not_allowed", "Method not allowed");
    return this->start(request, state, serviceId, std::move(limit));
  }
  const std::string& fixId = ids[1];
  {
    auto lock = lockState(state);
    json::Json& all = fixes(state, lock);
    // A fix of another service is answered like an unknown one. The handlers below rely on this
    // check: they index the fixes by this id, which would insert a null record if it were absent.
    if (!all.contains(fixId) || all[fixId]["service_id"] != serviceId) {
      return autofixRefusal(404, "autofix_not_found", "No such fix");
    }
  }
  if (poll) {
    if (request.method != "GET") return autofixRefusal(405, "method_not_allowed", "Method not allowed");
    return this->poll(state, serviceId, fixId);
  }
  if (request.method != "POST") return autofixRefusal(405, "method_not_allowed", "Method not allowed");
  return apply ? this->apply(request, state, serviceId, fixId) : this->feedback(request, state, serviceId, fixId);
}

BackendAnswer AutofixRoutes::start(const ReceivedRequest& request, ServiceApiState& state, const std::string& serviceId,
                                   std::optional<json::Json> limit) {
  // Comes before the body is read, so a limited start is refused whatever it carries and leaves no
  // record.
  if (limit) {
    BackendAnswer refused = autofixRefusal(429, "autofix_too_often", "Too many fixes");
    if (!limit->is_null()) refused.body["retry_after_sec"] = *limit;
    return refused;
  }
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return autofixRefusal(400, "validation_error", "The request is not a JSON object");
  std::shared_ptr<const AutofixScript> session = sessionFor(serviceId);

  // Held from the search for a running fix until the new one is stored, so two starts at once
  // cannot both create a fix for the service.
  auto lock = lockState(state);
  json::Json& all = fixes(state, lock);
  for (auto& [id, fix] : all.items()) {
    if (fix["service_id"] == serviceId && runs(fix)) {
      BackendAnswer running = autofixRefusal(409, "autofix_running", "A fix is already running");
      // Names the fix in the way, so the caller can go on polling that one.
      running.body["data"] = json::Json{{"fix_id", id}, {"status", fix["status"]}};
      return running;
    }
  }
  const long long number = state.nextId(lock);
  json::Json fix{{"fix_id", "fix-" + std::to_string(number)},
                 {"service_id", serviceId},
                 {"status", "running"},
                 {"steps", json::Json::array()},
                 {"number", number},
                 {"source", textMember(*body, "source").substr(0, 32)},
                 {"attempt_ids", json::Json::array()},
                 {"polls", 0},
                 {"applied", json::Json::array()},
                 {"feedback", json::Json::array()}};
  if (auto device = body->find("device"); device != body->end()) {
    // A report that is not an object gets the same refusal as one that is too large. The fix is
    // still a local value here, so nothing is stored.
    if (!device->is_object() || compactJson(*device).size() > kMaxDeviceReportBytes) {
      return autofixRefusal(413, "device_report_too_large", "The device report is too large");
    }
    fix["device"] = *device;
  }
  recordAttempt(fix, *body);
  // Copied out first, because the record is moved from on the next line.
  const std::string id = fix["fix_id"].get<std::string>();
  all[id] = std::move(fix);
  {
    // The session is stored before the state's lock is released, so a request that finds the fix
    // finds its session too.
    std::lock_guard<std::mutex> mine(_mutex);
    _sessions[id] = std::move(session);
  }
  return success(json::Json{{"fix_id", id}, {"status", "running"}});
}

BackendAnswer AutofixRoutes::poll(ServiceApiState& state, const std::string& serviceId, const std::string& fixId) {
  std::shared_ptr<const AutofixScript> session = sessionOf(fixId);
  auto lock = lockState(state);
  json::Json& fix = fixes(state, lock)[fixId];
  // The first poll reads entry 0. The count goes up even when the entry is a failure, so the next
  // poll moves on instead of meeting the same failure again.
  const long long index = fix.value("polls", 0LL);
  fix["polls"] = index + 1;
  // An applied fix, or one being applied, stays as the apply leaves it: the session has been
  // walked.
  const bool walked = fix.value("settled", false) || fix.value("applying_now", false);
  // Without an entry the record is answered as the last poll or apply left it.
  const AutofixPoll* entry = session && !walked ? session->pollAt(index) : nullptr;
  if (entry != nullptr && entry->status != 200) {
    if (!entry->code.empty()) return autofixRefusal(entry->status, entry->code, "The check cannot be read now");
    // An entry without a code answers a bare error body, to which answer() adds no "code" because
    // it has no "error_code".
    return BackendAnswer{entry->status, json::Json{{"status", "error"}, {"message", "The check cannot be read now"}}};
  }
  if (entry != nullptr) {
    // Each entry replaces the earlier state and is not merged into it: "steps" shown by one poll
    // are gone from the next unless its entry repeats them.
    for (const char* key : kStateKeys) fix.erase(key);
    // A default for entries that set no status. runs() and awaitsChoice() read the status of a
    // const record, where the member must exist.
    fix["status"] = "running";
    if (entry->state.is_object()) {
      for (const char* key : kStateKeys) {
        if (auto it = entry->state.find(key); it != entry->state.end()) fix[key] = *it;
      }
    }
    // Done at each poll that takes an entry, because the service may have moved since the last
    // one.
    dropMovesToItsOwnPlace(fix, state.service(lock, serviceId));
  }
  return success(publicView(fix));
}

// Works in three steps: it checks the choice and marks the fix under the state's lock, runs the
// effect without it, then takes the lock again to record the outcome.
BackendAnswer AutofixRoutes::apply(const ReceivedRequest& request, ServiceApiState& state, const std::string& serviceId,
                                   const std::string& fixId) {
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return autofixRefusal(400, "validation_error", "The request is not a JSON object");
  std::shared_ptr<const AutofixScript> session = sessionOf(fixId);
  AutofixApplyAnswer scripted;
  std::string kind;
  json::Json before;
  int position = 0;
  {
    auto lock = lockState(state);
    json::Json& fix = fixes(state, lock)[fixId];
    // Recorded before the checks, so a refused apply leaves its attempt id too.
    recordAttempt(fix, *body);
    if (!awaitsChoice(fix)) return autofixRefusal(409, "autofix_not_ready", "Nothing to apply yet");
    auto choice = body->find("choice");
    const json::Json solution =
        choice != body->end() && choice->is_number_integer() ? offered(fix, choice->get<long long>()) : json::Json();
    if (solution.is_null()) return autofixRefusal(400, "validation_error", "No such choice");
    // Fits an int, as offered() has limited the choice to 0 up to the number of alternatives.
    position = choice->get<int>();
    scripted = session ? session->applyFor(sessionPosition(fix, position)) : AutofixApplyAnswer{};
    // A scripted refusal comes before the fix is marked, so the fix keeps its status and another
    // choice can follow.
    if (!scripted.refusal.empty()) {
      return autofixRefusal(scripted.refusalStatus, scripted.refusal, "This solution cannot be applied");
    }
    kind = solution.value("kind", "");
    before = fix["status"];
    // Applying: a second start or apply waits for this one, and polls show it.
    fix["status"] = "applying";
    // Keeps a poll from overwriting "applying" with the session's next entry while the lock is
    // free.
    fix["applying_now"] = true;
  }
  // Without the state's lock: a change of location takes the catalogue's lock first, and a
  // test's callback may call into the backend.
  std::optional<BackendAnswer> refused = applyEffect(state, serviceId, scripted.effect);
  auto lock = lockState(state);
  // Looked up again because the earlier reference was good only under the lock released above.
  json::Json& fix = fixes(state, lock)[fixId];
  fix.erase("applying_now");
  if (refused) {
    // Back to the status that offered the choice and not settled, so the caller may choose again
    // and polls walk on through the session.
    fix["status"] = before;
    return *refused;
  }
  fix["status"] = scripted.status;
  fix["settled"] = true;
  // The position as offered to the caller, not the session's: with stored positions [1, 3], choice
  // 2 is recorded as 2 though the session answered for 3.
  fix["choice"] = position;
  fix["applied"].push_back(position);
  return success(json::Json{{"status", scripted.status}, {"kind", kind}, {"next", scripted.next}});
}

// Must be called without the state's lock, which it takes itself for the protocol and port. The
// order is move, settings, callback; a refused move stops the rest, and no value means that all
// went through.
std::optional<BackendAnswer> AutofixRoutes::applyEffect(ServiceApiState& state, const std::string& serviceId,
                                                        const AutofixApplyEffect& effect) {
  if (effect.locationGroup) {
    if (auto refused = _catalogue.moveService(state, serviceId, *effect.locationGroup, effect.locationCity)) {
      return refused;
    }
  }
  if (effect.protocol || effect.port) {
    // Released at the end of this block, before the callback runs, so the callback sees the
    // changed service and can call into the backend.
    auto lock = lockState(state);
    json::Json* service = state.service(lock, serviceId);
    if (service == nullptr) return serviceNotFound(serviceId);
    if (effect.protocol) preferProtocol(*service, *effect.protocol);
    if (effect.port) (*service)["node_port"] = *effect.port;
    (*service)["configuration_version"] = nextVersion(state, lock, *service);
  }
  if (effect.callback) {
    // A callback that throws must not leave the fix applying for ever.
    try {
      effect.callback(serviceId);
    } catch (const std::exception& e) {
      // Needs no "code" of its own: answer() copies it from "error_code" on the way out.
      return refusal(500, "apply_failed", e.what());
    }
  }
  return std::nullopt;
}

BackendAnswer AutofixRoutes::feedback(const ReceivedRequest& request, ServiceApiState& state,
                                      const std::string& serviceId, const std::string& fixId) {
  (void)serviceId;
  const std::optional<json::Json> body = requestObject(request);
  if (!body) return autofixRefusal(400, "validation_error", "The request is not a JSON object");
  auto lock = lockState(state);
  json::Json& fix = fixes(state, lock)[fixId];
  // Recorded even when the outcome below is refused.
  recordAttempt(fix, *body);
  const std::string outcome = textMember(*body, "outcome");
  if (outcome != "alive" && outcome != "dead" && outcome != "unknown") {
    return autofixRefusal(400, "validation_error", "Unknown outcome");
  }
  // Feedback is accepted whatever the fix's status, and repeated outcomes are all kept in order.
  fix["feedback"].push_back(outcome);
  return success(json::Json::object());
}

}  // namespace korvel::testing::backend
