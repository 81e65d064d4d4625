#include "app/services/analytics/events_delivery.h"

#include <algorithm>
#include <utility>

#include "app/services/api/frame/bearer_call.h"
#include "app/services/api/my_api.h"
#include "app/services/analytics/trial_offer_analytics.h"
#include "app/services/analytics/telemetry_caps.h"

namespace korvel::app {

namespace {

using toolkit::async::Task;

bool atLeastOne(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_number() && it->get<double>() >= 1;
}

json::Json batchOf(const std::optional<std::string>& deviceId, json::Json events) {
  json::Json batch = json::Json::object();
  if (deviceId) batch["device_id"] = *deviceId;
  batch["events"] = std::move(events);
  return batch;
}

// The answer to one POST "/events", of any status; none when nothing usable came back.
// `bearer` sends the current access token.
Task<std::optional<toolkit::http::Response>> postEvents(json::Json batch, bool bearer) {
  ServiceCall call{.name = "events", .path = "/events", .method = "POST", .data = std::move(batch)};
  if (bearer) call.headers.set("Authorization", "Bearer " + MyAPI::accessToken.value_or(""));
  call.sendTimeout = kEventsSendTimeout;
  call.receiveTimeout = kEventsReceiveTimeout;
  call.maxResponseBytes = kEventsReplyBytes;
  call.acceptHttpStatus = true;
  Task<DataOrFailure<toolkit::http::Response>> sending = publicSend(std::move(call));
  DataOrFailure<toolkit::http::Response> sent = co_await sending;
  if (!sent.isSuccess()) co_return std::nullopt;
  co_return *sent.data();
}

bool taken(const std::optional<toolkit::http::Response>& answer) {
  return answer && answer->statusCode == 200 && eventsConsumed(answer->data);
}

bool ownedByCurrentAccount(const std::string& owner) { return MyAPI::trialAnalyticsOwner() == owner; }

void addIds(std::set<std::string>& ids, const json::Json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end() || !it->is_array()) return;
  for (const json::Json& id : *it) {
    if (id.is_string()) ids.insert(id.get<std::string>());
  }
}

bool onlyRejections(const std::vector<json::Json>& events) {
  return std::all_of(events.begin(), events.end(), [](const json::Json& e) {
    auto name = e.is_object() ? e.find("name") : e.end();
    return e.is_object() && name != e.end() && *name == kDiagnosticEventRejected;
  });
}

}  // namespace

bool eventsConsumed(const json::Json& body) {
  if (!body.is_object()) return false;
  auto data = body.find("data");
  const json::Json& counts = data != body.end() && data->is_object() ? *data : body;
  return atLeastOne(counts, "accepted") || atLeastOne(counts, "dropped");
}

Task<bool> sendAnonymousEvent(std::string deviceId, json::Json event) {
  Task<std::optional<toolkit::http::Response>> sending =
      postEvents(batchOf(std::move(deviceId), json::Json::array({std::move(event)})), false);
  co_return taken(co_await sending);
}

Task<bool> sendTrialOfferEvent(std::string owner, json::Json event, std::optional<std::string> deviceId) {
  if (!ownedByCurrentAccount(owner)) co_return false;
  Task<std::optional<toolkit::http::Response>> sending =
      postEvents(batchOf(std::move(deviceId), json::Json::array({std::move(event)})), true);
  co_return taken(co_await sending);
}

Task<std::set<std::string>> sendDiagnosticBatch(std::optional<std::string> owner, std::string deviceId,
                                                std::vector<json::Json> events) {
  std::set<std::string> dealtWith;
  if (owner && !ownedByCurrentAccount(*owner)) co_return dealtWith;
  json::Json list = json::Json::array();
  for (const json::Json& e : events) list.push_back(e);
  Task<std::optional<toolkit::http::Response>> sending =
      postEvents(batchOf(std::move(deviceId), std::move(list)), owner.has_value());
  const std::optional<toolkit::http::Response> answer = co_await sending;
  if (!answer || answer->statusCode != 200 || !answer->data.is_object()) co_return dealtWith;
  auto data = answer->data.find("data");
  if (data == answer->data.end() || !data->is_object()) co_return dealtWith;

  if (auto limits = data->find("client_limits"); limits != data->end()) TelemetryCaps::applyServerLimits(*limits);
  auto dropped = data->find("dropped_event_ids");
  if (dropped != data->end() && dropped->is_array() && !dropped->empty() && !onlyRejections(events)) {
    // Filed with the batch's own queue. Recorded through the recorder directly: this folder
    // stays below the request diagnostics, which record through it.
    const json::Json props{{"reason", "server_event_not_supported"}, {"occurrence_count", dropped->size()}, {"ok", false}};
    if (owner) {
      TrialOfferAnalytics::recordEventForOwner(owner, kDiagnosticEventRejected, props).ignore();
    } else {
      TrialOfferAnalytics::recordAnywhere(kDiagnosticEventRejected, props).ignore();
    }
  }
  addIds(dealtWith, *data, "acknowledged_event_ids");
  addIds(dealtWith, *data, "dropped_event_ids");
  co_return dealtWith;
}

}  // namespace korvel::app
