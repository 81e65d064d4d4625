#pragma once

// How the recorder builds an event record {"event_id", "name", "ts", "props"}:
//
//   json::Json e = buildAnalyticsEvent("screen_view", {{"screen", "home"}, {"from", ""}});
//       // {"event_id": "<uuid v4>", "name": "screen_view", "ts": 1767000000000,
//       //  "props": {"screen": "home"}}           ("from" dropped: empty)
//   json::Json r = stampAnalyticsRecord("purchase_verified", props);   // props as given
//   json::Json routed = withDiagnosticContext(e);  // context first, the event's props over it
//
// The time is the executor's wall clock (virtual in tests), whole milliseconds, floored.

#include <cstdint>
#include <string>

#include "lib/json/json.h"

namespace korvel::app {

// Milliseconds since the Unix epoch on the executor's clock (the machine's without one).
std::int64_t analyticsNowMs();

// The properties without the members whose value is null or the empty text; a value that
// is not an object gives an empty object.
json::Json withoutEmptyProperties(const json::Json& props);

// A new id, the name, now, and the filtered properties (normalised for "app_error").
json::Json buildAnalyticsEvent(const std::string& name, const json::Json& props);

// The same keys without filter or normaliser.
json::Json stampAnalyticsRecord(const std::string& name, const json::Json& props);

// The event with "props" replaced by the diagnostic context and the event's own properties
// over it (the context fills only keys the event does not have; it is not filtered).
json::Json withDiagnosticContext(json::Json event);

}  // namespace korvel::app
