/*
 * Turns the outbox record into its stored JSON and back. toJson writes every member, with null for
 * an absent one, and read takes each member by itself through wholeNumber and textMember, so a
 * member of the wrong kind is lost alone and the rest survives. Only text that cannot be read as
 * an object gives no record at all.
 */
#include "app/features/nopay/events/outbox/nopay_outbox_record.h"

#include "lib/json/reader.h"

namespace korvel::app {
namespace {

template <class T>
json::Json orNull(const std::optional<T>& value) {
  return value ? json::Json(*value) : json::Json(nullptr);
}

// Accepts any JSON number that fits; a fraction is cut toward zero, so 2.7 reads as 2.
std::optional<std::int64_t> wholeNumber(const json::Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return std::nullopt;
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // Converting a double outside the int64 range is undefined, so the range is checked before the
    // cast. The negated form also refuses NaN, for which both comparisons are false.
    if (!(d > -9e15 && d < 9e15)) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  // A larger unsigned value would not fit into the signed result.
  if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return it->get<std::int64_t>();
}

std::optional<std::string> textMember(const json::Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string NopayOutboxItem::eventId() const {
  const auto it = event.find("event_id");
  return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Items from read() have a numeric "ts"; 0 stands for an event built without one.
std::int64_t NopayOutboxItem::ts() const { return wholeNumber(event, "ts").value_or(0); }

json::Json NopayOutboxRecord::toJson() const {
  json::Json items_ = json::Json::array();
  for (const NopayOutboxItem& item : items) {
    json::Json entry = json::Json::object();
    entry["event"] = item.event;
    entry["tries"] = item.tries;
    items_.push_back(std::move(entry));
  }
  json::Json out = json::Json::object();
  out["v"] = kVersion;
  out["attempt"] = orNull(attempt);
  out["at"] = orNull(atMs);
  out["trial"] = orNull(trial);
  // Stored as the wire name, which read() turns back with flowFromWire.
  out["flow"] = flow ? json::Json(std::string(wireName(*flow))) : json::Json(nullptr);
  out["arm"] = orNull(arm);
  out["seq"] = seq;
  out["items"] = std::move(items_);
  return out;
}

std::optional<NopayOutboxRecord> NopayOutboxRecord::read(const std::string& text) {
  const std::optional<json::Json> parsed = json::readBounded(text, kMaxStoredBytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  const json::Json& r = *parsed;
  NopayOutboxRecord record;
  record.attempt = textMember(r, "attempt");
  record.atMs = wholeNumber(r, "at");
  record.trial = wholeNumber(r, "trial");
  const std::optional<std::string> flow = textMember(r, "flow");
  record.flow = flowFromWire(flow ? std::optional<std::string_view>(*flow) : std::nullopt);
  record.arm = textMember(r, "arm");
  record.seq = wholeNumber(r, "seq").value_or(0);
  const auto items = r.find("items");
  if (items != r.end() && items->is_array()) {
    for (const json::Json& entry : *items) {
      if (!entry.is_object()) continue;
      const auto event = entry.find("event");
      if (event == entry.end() || !event->is_object()) continue;
      // A refused entry is skipped alone; the ones after it are still taken, in their stored
      // order.
      if (!textMember(*event, "event_id") || !textMember(*event, "name") || !wholeNumber(*event, "ts")) continue;
      record.items.push_back({*event, wholeNumber(entry, "tries").value_or(0)});
    }
  }
  return record;
}

}  // namespace korvel::app
