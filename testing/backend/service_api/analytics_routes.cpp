/*
 * Takes in event batches and diagnostic reports and keeps them in memory for tests to read.
 * Everything lives in the object itself behind one mutex; the shared state is not used. A batch is
 * validated completely before anything is stored, then sorted event by event into acknowledged,
 * dropped or left unanswered. The setters change how later requests are treated, and the getters
 * return copies, so a test's snapshot does not change under it.
 */
#include "testing/backend/service_api/analytics_routes.h"

#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

constexpr std::size_t kMaxIdBytes = 128;

// The limit counts bytes, not characters, and an empty string is treated like a missing one.
std::optional<std::string> shortText(const json::Json& event, const char* key) {
  auto it = event.find(key);
  if (it == event.end() || !it->is_string()) return std::nullopt;
  const std::string& value = it->get_ref<const std::string&>();
  if (value.empty() || value.size() > kMaxIdBytes) return std::nullopt;
  return value;
}

}  // namespace

std::map<std::string, int> AnalyticsRoutes::counted() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _counted;
}

// Counts the signed events only; the anonymous ones are the sum over counted() minus this.
int AnalyticsRoutes::countedSigned() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _countedSigned;
}

// Replaces the earlier set rather than adding to it; an empty set makes every name supported
// again.
void AnalyticsRoutes::setUnsupported(std::set<std::string> names) {
  std::lock_guard<std::mutex> lock(_mutex);
  _unsupported = std::move(names);
}

void AnalyticsRoutes::setClientLimits(json::Json limits) {
  std::lock_guard<std::mutex> lock(_mutex);
  _clientLimits = std::move(limits);
}

std::vector<json::Json> AnalyticsRoutes::diagnosticReports() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _reports;
}

void AnalyticsRoutes::setUnanswered(std::set<std::string> ids) {
  std::lock_guard<std::mutex> lock(_mutex);
  _unanswered = std::move(ids);
}

void AnalyticsRoutes::setFailing(int status) {
  std::lock_guard<std::mutex> lock(_mutex);
  _failing = status;
}

std::vector<json::Json> AnalyticsRoutes::received() const {
  std::lock_guard<std::mutex> lock(_mutex);
  return _received;
}

std::optional<BackendAnswer> AnalyticsRoutes::answer(const ReceivedRequest& request, ServiceApiState& state) {
  (void)state;
  if (request.route == "/vpn/diagnostics") {
    if (request.method != "POST") return refusal(405, "method_not_allowed", "Method not allowed");
    if (auto refused = refuseWithoutBearer(request)) return refused;
    // Checked before parsing, so an oversized body is refused whatever it contains.
    if (request.body.size() > kMaxReportBytes) return refusal(413, "report_too_large", "The report is too large");
    const std::optional<json::Json> report = requestObject(request);
    if (!report) return refusal(422, "validation_error", "The report is not a JSON object");
    std::lock_guard<std::mutex> lock(_mutex);
    _reports.push_back(*report);
    return success(json::Json::object());
  }
  if (request.route != "/events") return std::nullopt;
  if (request.method != "POST") return refusal(405, "method_not_allowed", "Method not allowed");
  {
    // Locked in its own block because the mutex is not recursive and is taken again below. A
    // failing batch is refused before its body is read, so it does not show up in received().
    std::lock_guard<std::mutex> lock(_mutex);
    if (_failing != 0) return refusal(_failing, "server_error", "The events service is failing");
  }
  // Events may come without a token, but a request that has the header must pass the bearer check;
  // it does not fall back to anonymous.
  const bool signedIn = !request.header("Authorization").empty();
  if (signedIn) {
    if (auto refused = refuseWithoutBearer(request)) return refused;
  }
  const std::optional<json::Json> batch = requestObject(request);
  auto events = batch ? batch->find("events") : json::Json::const_iterator();
  // The missing batch is tested first, since the iterator is then only a default one that must not
  // be compared.
  if (!batch || events == batch->end() || !events->is_array()) {
    return refusal(422, "validation_error", "events is required");
  }
  if (events->size() > kMaxEvents) return refusal(413, "batch_too_large", "Too many events");
  // One bad event refuses the whole batch, so this pass runs to its end before the next one stores
  // anything.
  for (const json::Json& event : *events) {
    if (!event.is_object() || !shortText(event, "event_id") || !shortText(event, "name")) {
      return refusal(422, "validation_error", "Every event needs an event_id and a name");
    }
    if (compactJson(event).size() > kMaxEventBytes) return refusal(413, "batch_too_large", "An event is too large");
  }

  std::lock_guard<std::mutex> lock(_mutex);
  json::Json acknowledged = json::Json::array();
  json::Json dropped = json::Json::array();
  for (const json::Json& event : *events) {
    const std::string id = *shortText(event, "event_id");
    const std::string name = *shortText(event, "name");
    _received.push_back(event);
    // The id is not marked as seen, so the event can still be counted when it is sent again after
    // the set has changed.
    if (_unanswered.contains(id)) continue;
    // Dropped before the id is remembered, so a resend counts once the name is supported.
    if (_unsupported.contains(name)) {
      dropped.push_back(id);
      continue;
    }
    acknowledged.push_back(id);
    // Acknowledged above even when repeated: ids a, a, b give "accepted" 3 but add only 2 to the
    // counts.
    if (!_seen.insert(id).second) continue;
    ++_counted[name];
    if (signedIn) ++_countedSigned;
  }
  // The two numbers can add up to less than the batch, because unanswered events are in neither
  // list.
  json::Json data{{"accepted", acknowledged.size()},
                  {"dropped", dropped.size()},
                  {"acknowledged_event_ids", acknowledged},
                  {"dropped_event_ids", dropped}};
  if (!_clientLimits.is_null()) data["client_limits"] = _clientLimits;
  return success(std::move(data));
}

}  // namespace korvel::testing::backend
