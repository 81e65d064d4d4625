#include "app/features/nopay/doors/list/nopay_door_cache.h"

#include "lib/json/reader.h"
#include "lib/json/writer.h"
#include "lib/text/ascii_case.h"
#include "lib/text/trim.h"

namespace korvel::app::nopay_door_cache {
namespace {

json::Json millisOrNull(const std::optional<time::WallTime>& at) {
  return at ? json::Json(epochMillis(*at)) : json::Json(nullptr);
}

}  // namespace

std::int64_t epochMillis(time::WallTime at) {
  return std::chrono::floor<std::chrono::milliseconds>(at.time_since_epoch()).count();
}

std::string text(const json::Json& value) {
  json::Result<std::string> out = json::writeCompact(value, json::Utf8Policy::ReplaceInvalid);
  return out ? std::move(out).value() : std::string("{}");
}

json::Json encode(const NopayDoorCacheRecord& record, bool pinsElsewhere) {
  json::Json doors = json::Json::array();
  for (Door door : record.serverDoors) {
    if (pinsElsewhere) door.spkiSha256.reset();
    doors.push_back(door.toJson());
  }
  json::Json txt = json::Json::array();
  for (const std::string& host : record.txtHosts) txt.push_back(host);
  json::Json out = json::Json::object();
  out["saved_at"] = millisOrNull(record.savedAt);
  out["ttl_s"] = record.ttlS;
  out["scope"] = std::string(wireName(record.scope));
  out["doors"] = std::move(doors);
  out["txt"] = std::move(txt);
  out["txt_at"] = millisOrNull(record.txtAt);
  return out;
}

json::Json encodePins(const NopayDoorCacheRecord& record) {
  json::Json pins = json::Json::object();
  for (const Door& door : record.serverDoors) {
    if (door.spkiSha256) pins[text::asciiLower(door.host)] = *door.spkiSha256;
  }
  json::Json out = json::Json::object();
  out["saved_at"] = millisOrNull(record.savedAt);
  out["pins"] = std::move(pins);
  return out;
}

std::optional<StoredPins> decodePins(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::optional<json::Json> value = json::readBounded(*text, kMaxPinsBytes);
  if (!value || !value->is_object()) return std::nullopt;
  StoredPins stored;
  const auto at = value->find("saved_at");
  if (at != value->end() && at->is_number_integer()) stored.savedAt = time::fromUnixMillis(at->get<std::int64_t>());
  const auto pins = value->find("pins");
  if (pins == value->end() || !pins->is_object()) return std::nullopt;
  for (const auto& [host, pin] : pins->items()) {
    if (!pin.is_string()) continue;
    const std::string_view trimmed = text::trim(pin.get_ref<const std::string&>());
    if (!trimmed.empty()) stored.pins[text::asciiLower(host)] = std::string(trimmed);
  }
  return stored;
}

std::vector<Door> withPins(std::vector<Door> doors, const std::map<std::string, std::string>& pins) {
  for (Door& door : doors) {
    auto it = pins.find(text::asciiLower(door.host));
    if (it != pins.end()) door.spkiSha256 = it->second;
  }
  return doors;
}

}  // namespace korvel::app::nopay_door_cache
