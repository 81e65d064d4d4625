/*
 * Reads one loosely typed JSON element into an item or an event, and answers the item's derived
 * questions. Texts come through textOf, dates go on from there to parseServiceDate, and flags
 * through flagOf, so a missing or null field leaves an empty text or none instead of rejecting the
 * item. An event is stricter: without a readable time it is dropped. ServiceHistoryItem::fromJson
 * must set the status and the paid-until date before it works out the restore flag, because that
 * rule reads them from the half-built item.
 */
#include "app/services/server_family/service_history_item.h"

#include <algorithm>

#include "app/utils/dates/service_dates.h"
#include "lib/json/value_text.h"
#include "lib/text/trim.h"
#include "lib/text/trimmed_lower.h"

namespace korvel::app {

namespace {

std::string textOf(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  return std::string(text::trim(json::valueText(*it)));
}

std::optional<time::MicroTime> dateOf(const json::Json& object, const char* key) {
  return parseServiceDate(textOf(object, key));
}

// No coercion: the text "true" or the number 1 gives none, just as a missing key does, so callers
// can tell an explicit false from no answer.
std::optional<bool> flagOf(const json::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

}  // namespace

std::optional<ServiceHistoryEvent> ServiceHistoryEvent::fromJson(const json::Json& value) {
  if (!value.is_object()) return std::nullopt;
  std::optional<time::MicroTime> at = dateOf(value, "at");
  if (!at) return std::nullopt;
  ServiceHistoryEvent event;
  event._at = *at;
  event._kind = text::trimmedAsciiLower(textOf(value, "kind"));
  if (std::string reason = textOf(value, "reason"); !reason.empty()) event._reason = std::move(reason);
  return event;
}

bool ServiceHistoryItem::payable() const {
  return isPending() && _pendingOrder && _pendingOrder->serviceId == _id && !_pendingOrder->invoiceId.empty();
}

std::string ServiceHistoryItem::normalizedTier() const {
  const std::string tier = text::trimmedAsciiLower(_tier);
  return tier == "shared" || tier == "free" || tier == "personal" ? tier : "personal";
}

bool ServiceHistoryItem::isForever() const { return _forever || isForeverDate(_paidUntil); }

ServiceHistoryItem ServiceHistoryItem::fromJson(const json::Json& value, time::MicroTime now) {
  ServiceHistoryItem item;
  // A value that is no object gives the default item: empty id, tier "personal", nothing kept as
  // source.
  if (!value.is_object()) return item;
  item._id = textOf(value, "id");
  // The key's presence decides, not its content: a null "vpn_tier" beside "service_tier": "free"
  // still ends as "personal".
  const std::string tier = text::trimmedAsciiLower(value.contains("vpn_tier") ? textOf(value, "vpn_tier")
                                                                               : textOf(value, "service_tier"));
  item._tier = tier == "shared" || tier == "free" ? tier : "personal";
  item._ipv4 = textOf(value, "ipv4");
  item._label = textOf(value, "label");
  item._locationName = textOf(value, "location_name");
  item._country = textOf(value, "country");
  item._flag = textOf(value, "flag");
  item._status = text::trimmedAsciiLower(textOf(value, "status"));
  item._forever = flagOf(value, "forever") == std::optional<bool>(true);
  item._dateAdded = dateOf(value, "date_added");
  item._paidUntil = dateOf(value, "paid_until");
  item._dateSuspended = dateOf(value, "date_suspended");
  item._restoreUntil = dateOf(value, "restore_until");
  item._dateCanceled = dateOf(value, "date_canceled");
  if (std::string reason = textOf(value, "end_reason"); !reason.empty()) item._endReason = std::move(reason);
  item._canDelete = flagOf(value, "can_delete");
  // An explicit answer wins whatever the status is. The fallback compares strictly, so a service
  // paid until exactly `now` is no longer restorable.
  if (std::optional<bool> restore = flagOf(value, "can_restore")) {
    item._canRestore = *restore;
  } else {
    item._canRestore = item.isCanceled() && item._paidUntil && *item._paidUntil > now;
  }
  if (auto order = value.find("pending_order"); order != value.end() && order->is_object()) {
    item._pendingOrder = PendingOrder::fromJson(*order);
  }
  if (auto events = value.find("events"); events != value.end() && events->is_array()) {
    for (const json::Json& element : *events) {
      if (std::optional<ServiceHistoryEvent> event = ServiceHistoryEvent::fromJson(element)) {
        item._events.push_back(std::move(*event));
      }
    }
    // Stable, so events with the same time keep the order in which they were received.
    std::stable_sort(item._events.begin(), item._events.end(),
                     [](const ServiceHistoryEvent& a, const ServiceHistoryEvent& b) { return a.at() < b.at(); });
  }
  item._source = value;
  return item;
}

}  // namespace korvel::app
