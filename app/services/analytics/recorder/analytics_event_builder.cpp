/*
 * Builds event records in stages. Properties are first stripped of empty values, then passed
 * through the error normaliser, then stamped with a new id and the current time, so building twice
 * gives two different events. withDiagnosticContext works on a finished record and replaces only
 * its props, leaving id and time alone.
 */
#include "app/services/analytics/recorder/analytics_event_builder.h"

#include "app/services/call_results/app_error_metadata.h"
#include "app/services/quality/diagnostics/diagnostic_context.h"
#include "lib/crypto/uuid.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {

std::int64_t analyticsNowMs() {
  if (toolkit::async::Executor* executor = toolkit::async::Executor::current()) {
    return time::toUnixMillis(executor->clock().wallNow());
  }
  return time::toUnixMillis(time::SystemClock::instance().wallNow());
}

json::Json withoutEmptyProperties(const json::Json& props) {
  json::Json kept = json::Json::object();
  if (!props.is_object()) return kept;
  for (auto it = props.begin(); it != props.end(); ++it) {
    if (it.value().is_null()) continue;
    // Only null and "" are dropped, and only at the top level: 0, false and an empty object are
    // kept.
    if (it.value().is_string() && it.value().get_ref<const std::string&>().empty()) continue;
    kept[it.key()] = it.value();
  }
  return kept;
}

json::Json stampAnalyticsRecord(const std::string& name, const json::Json& props) {
  json::Json event = json::Json::object();
  event["event_id"] = crypto::uuidV4();
  event["name"] = name;
  event["ts"] = analyticsNowMs();
  event["props"] = props.is_object() ? props : json::Json::object();
  return event;
}

json::Json buildAnalyticsEvent(const std::string& name, const json::Json& props) {
  return stampAnalyticsRecord(name, AppErrorMetadata::forEvent(name, withoutEmptyProperties(props)));
}

json::Json withDiagnosticContext(json::Json event) {
  json::Json merged = diagnosticContext();
  if (const auto own = event.find("props"); own != event.end() && own->is_object()) {
    // The event's values go in last, so a key present in both ends up with the event's value, even
    // a null.
    for (auto it = own->begin(); it != own->end(); ++it) merged[it.key()] = it.value();
  }
  event["props"] = std::move(merged);
  return event;
}

}  // namespace korvel::app
