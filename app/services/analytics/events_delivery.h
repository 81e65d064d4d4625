#pragma once

// Delivery of analytics and diagnostic events to the backend, POST "<base>/events" with
// {"device_id", "events": [...]}, each send bounded by 5 s to send and 5 s to answer. None
// of these throws; an event not taken stays queued with its journal for a later attempt.
// Events of one account are never sent under another account's token: the owner is tested
// against MyAPI::trialAnalyticsOwner right before every signed-in send.
//
//   bool taken = co_await sendAnonymousEvent(deviceId, event);
//   bool taken = co_await sendTrialOfferEvent(owner, event, deviceId);
//   std::set<std::string> done = co_await sendDiagnosticBatch(owner, deviceId, events);
//
// sendDiagnosticBatch answers the ids of the events the server acknowledged or dropped (a
// dropped event is dealt with too), adopts the server's "client_limits" and records one
// "diagnostic_event_rejected" for the dropped ids, unless the batch was made only of such
// events.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

inline constexpr time::Duration kEventsSendTimeout = std::chrono::seconds(5);
inline constexpr time::Duration kEventsReceiveTimeout = std::chrono::seconds(5);
inline constexpr std::size_t kEventsReplyBytes = 64 * 1024;
inline constexpr const char* kDiagnosticEventRejected = "diagnostic_event_rejected";

// Whether an events answer says the server took the event: its "data" object (else the
// body) has "accepted" of at least 1, or else "dropped" of at least 1.
bool eventsConsumed(const json::Json& body);

toolkit::async::Task<bool> sendAnonymousEvent(std::string deviceId, json::Json event);
toolkit::async::Task<bool> sendTrialOfferEvent(std::string owner, json::Json event,
                                               std::optional<std::string> deviceId = std::nullopt);
// No owner: the anonymous queue, sent without a token.
toolkit::async::Task<std::set<std::string>> sendDiagnosticBatch(std::optional<std::string> owner,
                                                                std::string deviceId, std::vector<json::Json> events);

}  // namespace korvel::app
