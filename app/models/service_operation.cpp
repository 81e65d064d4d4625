/*
 * Reads and writes two records of what a service is going through, its provisioning and its
 * current operation, and derives elapsed time, overdue state and message keys from them.
 * Provisioning keeps the elapsed time as it stood at receivedAt, and elapsedAt adds what has
 * passed since. The instant is always passed in, so the calculations read no clock;
 * currentWallInstant can supply it. Operation kinds go through wireName and
 * serviceOperationKindOf, which must stay inverse to each other.
 */
#include "app/models/service_operation.h"

#include <cmath>
#include <cstdint>

#include "lib/json/value_text.h"
#include "lib/text/number_text.h"
#include "lib/text/trim.h"
#include "lib/time/iso8601.h"
#include "lib/time/system_clock.h"
#include "platform/toolkit/async/executor.h"

namespace korvel::app {
namespace {

using std::chrono::seconds;

// Longer than any activity can take; larger counts would overflow the instants' range.
constexpr std::int64_t kMaxSeconds = 10'000'000'000;

// Treats null like an absent member, so callers check once. The pointer refers into the object and
// must not outlive it.
const json::Json* member(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Whole seconds: a number truncated, any other value's text read as an integer; none for a
// negative or unreadable value.
std::optional<std::int64_t> wholeSeconds(const json::Json* value) {
  if (value == nullptr) return std::nullopt;
  std::optional<std::int64_t> count;
  if (value->is_number_integer()) {
    if (value->is_number_unsigned()) {
      const std::uint64_t u = value->get<std::uint64_t>();
      // Compared while still unsigned, because a value beyond the signed range could come out of
      // the cast negative or otherwise wrong.
      if (u <= static_cast<std::uint64_t>(kMaxSeconds)) count = static_cast<std::int64_t>(u);
    } else {
      count = value->get<std::int64_t>();
    }
  } else if (value->is_number_float()) {
    const double d = value->get<double>();
    // NaN, infinities and huge values must not reach the cast, whose result is undefined for them.
    // 90.9 gives 90, and -0.5 gives 0, which passes the sign check below.
    if (std::isfinite(d) && std::fabs(d) <= static_cast<double>(kMaxSeconds)) count = static_cast<std::int64_t>(std::trunc(d));
  } else {
    count = text::integerText(json::valueText(*value));
  }
  // One gate for all branches, since the signed integer and the text have not been bounded yet:
  // 10000000000 passes, 10000000001 does not.
  if (!count || *count < 0 || *count > kMaxSeconds) return std::nullopt;
  return count;
}

// Only text is read as an instant; a number gives none, even if it was meant as a timestamp.
std::optional<time::MicroTime> instantOf(const json::Json* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const std::string& text = value->get_ref<const std::string&>();
  if (text.empty()) return std::nullopt;
  return time::parseIso8601(text);
}

// Cuts off fractions of a second, so an elapsed time derived from microseconds loses them here.
std::int64_t secondsOf(ActivityDuration d) { return std::chrono::duration_cast<seconds>(d).count(); }

}  // namespace

// Without a default case a compiler can warn when a new kind has no name; the return after the
// switch covers values outside the enumerators.
std::string_view wireName(ServiceOperationKind kind) {
  switch (kind) {
    case ServiceOperationKind::restart: return "restart";
    case ServiceOperationKind::redeploy: return "redeploy";
    case ServiceOperationKind::reinstall: return "reinstall";
    case ServiceOperationKind::changeLocation: return "change_location";
    case ServiceOperationKind::changeIp: return "change_ip";
    case ServiceOperationKind::other: return "other";
  }
  return "other";
}

// Searches through wireName, so each name is written down once. A new kind must also join this
// list, or its name reads back as other. The match is exact: "Restart" gives other.
ServiceOperationKind serviceOperationKindOf(std::string_view wire) {
  for (ServiceOperationKind k : {ServiceOperationKind::restart, ServiceOperationKind::redeploy,
                                 ServiceOperationKind::reinstall, ServiceOperationKind::changeLocation,
                                 ServiceOperationKind::changeIp}) {
    if (wireName(k) == wire) return k;
  }
  return ServiceOperationKind::other;
}

// Code running on an executor gets that executor's clock, so its instants agree with the
// executor's own time; elsewhere the system clock is used.
time::MicroTime currentWallInstant() {
  if (toolkit::async::Executor* e = toolkit::async::Executor::current()) return time::toMicroTime(e->clock().wallNow());
  return time::toMicroTime(time::SystemClock::instance().wallNow());
}

// --- provisioning --------------------------------------------------------------------------

std::optional<ServiceProvisioning> ServiceProvisioning::fromJson(const json::Json& value, time::MicroTime now) {
  if (!value.is_object()) return std::nullopt;
  ServiceProvisioning p;
  p._startedAt = instantOf(member(value, "started_at"));
  if (const std::optional<std::int64_t> s = wholeSeconds(member(value, "elapsed_seconds"))) p._elapsed = seconds(*s);
  // A stored record brings its own received_at, as written by toJson. Using now instead would
  // restart the count at the old elapsed value on every reload.
  p._receivedAt = instantOf(member(value, "received_at")).value_or(now);
  const json::Json* etaKnown = member(value, "eta_known");
  // A literal false overrides any eta_seconds and gives zero. toJson then writes eta_seconds 0
  // without eta_known, and that 0 reads back as zero, not as the default.
  if (etaKnown != nullptr && etaKnown->is_boolean() && !etaKnown->get<bool>()) {
    p._eta = ActivityDuration::zero();
  } else {
    const std::optional<std::int64_t> s = wholeSeconds(member(value, "eta_seconds"));
    p._eta = s ? ActivityDuration(seconds(*s)) : ActivityDuration(kDefaultEta);
  }
  const std::optional<std::int64_t> after = wholeSeconds(member(value, "overdue_after_seconds"));
  // Zero is refused along with unreadable values, because a threshold of 0 would make any known
  // elapsed time overdue at once.
  p._overdueAfter = after && *after >= 1 ? ActivityDuration(seconds(*after)) : ActivityDuration(kDefaultOverdueAfter);
  const json::Json* overdue = member(value, "overdue");
  p._overdue = overdue != nullptr && overdue->is_boolean() && overdue->get<bool>();
  const json::Json* sibling = member(value, "sibling_ready_available");
  p._siblingReadyAvailable = sibling != nullptr && sibling->is_boolean() && sibling->get<bool>();
  if (const json::Json* region = member(value, "sibling_region"); region != nullptr && region->is_string()) {
    const std::string_view trimmed = text::trimUnicodeSpace(region->get_ref<const std::string&>());
    if (!trimmed.empty()) p._siblingRegion = std::string(trimmed);
  }
  return p;
}

json::Json ServiceProvisioning::toJson() const {
  json::Json out = json::Json::object();
  if (_startedAt) out["started_at"] = time::formatIso8601(*_startedAt);
  // Writes the count as received, not as of now; it is only meaningful together with the
  // received_at written next.
  if (_elapsed) out["elapsed_seconds"] = secondsOf(*_elapsed);
  out["received_at"] = time::formatIso8601(_receivedAt);
  out["eta_seconds"] = secondsOf(_eta);
  out["overdue_after_seconds"] = secondsOf(_overdueAfter);
  out["overdue"] = _overdue;
  // Left out when false, which reads back as false.
  if (_siblingReadyAvailable) out["sibling_ready_available"] = true;
  if (_siblingRegion) out["sibling_region"] = *_siblingRegion;
  return out;
}

std::optional<ActivityDuration> ServiceProvisioning::elapsedAt(time::MicroTime at) const {
  ActivityDuration base{};
  // The received count takes precedence over started_at. With 90 seconds received at 12:00:00,
  // asking for 12:00:30 gives 120 seconds.
  if (_elapsed) {
    base = *_elapsed;
  } else if (_startedAt) {
    // A start later than the receipt counts as zero elapsed, not as a negative time.
    base = std::max(ActivityDuration::zero(), _receivedAt - *_startedAt);
  } else {
    return std::nullopt;
  }
  // An instant before the receipt adds nothing, so a clock set back cannot pull the result below
  // the base.
  const ActivityDuration since = std::max(ActivityDuration::zero(), at - _receivedAt);
  return std::max(ActivityDuration::zero(), base + since);
}

bool ServiceProvisioning::isOverdueAt(time::MicroTime at) const {
  // A received overdue flag holds for any instant, even when no elapsed time is known.
  if (_overdue) return true;
  const std::optional<ActivityDuration> elapsed = elapsedAt(at);
  // The threshold itself counts as overdue: 600 seconds against 600 is true. With neither a count
  // nor a start time the answer is false.
  return elapsed && *elapsed >= _overdueAfter;
}

// --- operation -----------------------------------------------------------------------------

std::optional<ServiceOperation> ServiceOperation::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  const json::Json* kind = member(value, "kind");
  if (kind == nullptr) return std::nullopt;
  const std::string kindText(text::trimUnicodeSpace(json::valueText(*kind)));
  if (kindText.empty()) return std::nullopt;
  ServiceOperation op;
  // Unknown text does not reject the operation but becomes other, and toJson then writes "other",
  // so the received word is not kept.
  op._kind = serviceOperationKindOf(kindText);
  if (const json::Json* since = member(value, "since")) {
    const std::string sinceText(text::trimUnicodeSpace(json::valueText(*since)));
    // A time that cannot be read leaves since empty; the operation itself stays valid.
    if (!sinceText.empty()) op._since = time::parseIso8601(sinceText);
  }
  if (const json::Json* phase = member(value, "phase")) op._phase = std::string(text::trimUnicodeSpace(json::valueText(*phase)));
  return op;
}

json::Json ServiceOperation::toJson() const {
  json::Json out = json::Json::object();
  out["kind"] = std::string(wireName(_kind));
  if (_since) out["since"] = time::formatIso8601(*_since);
  if (!_phase.empty()) out["phase"] = _phase;
  return out;
}

std::string ServiceOperation::messageKey() const {
  switch (_kind) {
    // Restart is the one kind whose message depends on the phase; for the others the phase is only
    // carried along.
    case ServiceOperationKind::restart: return _phase == "starting_services" ? "op_restart_starting" : "op_restart";
    case ServiceOperationKind::redeploy: return "op_redeploy";
    case ServiceOperationKind::reinstall: return "op_reinstall";
    case ServiceOperationKind::changeLocation: return "op_change_location";
    case ServiceOperationKind::changeIp: return "op_change_ip";
    case ServiceOperationKind::other: return "op_other";
  }
  return "op_other";
}

}  // namespace korvel::app
