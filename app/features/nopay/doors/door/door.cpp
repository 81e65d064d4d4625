#include "app/features/nopay/doors/door/door.h"

#include <memory>

#include "app/features/nopay/models/json/nopay_json.h"
#include "app/features/nopay/models/replies/nopay_nested_records.h"
#include "lib/text/trim.h"

namespace korvel::app {

Door Door::fromJson(const json::Json& object) {
  Door door;
  door.id = jInt(object, "id").value_or(0);
  door.host = jReqString(object, "host");
  door.ip = jString(object, "ip").value_or("");
  door.port = jInt(object, "port").value_or(443);
  door.base = jReqString(object, "base");
  if (std::optional<std::string> pin = jString(object, "spki_sha256")) {
    const std::string_view trimmed = text::trim(*pin);
    if (!trimmed.empty()) door.spkiSha256 = std::string(trimmed);
  }
  return door;
}

Door Door::fromHost(std::string_view host) {
  Door door;
  door.host = std::string(host);
  door.base = "https://" + door.host + std::string(kApiPath);
  return door;
}

json::Json Door::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["host"] = host;
  out["ip"] = ip;
  out["port"] = port;
  out["base"] = base;
  out["spki_sha256"] = spkiSha256 ? json::Json(*spkiSha256) : json::Json(nullptr);
  return out;
}

std::string Door::text() const { return "Door(" + std::to_string(id) + " " + host + (pinned() ? " pinned" : "") + ")"; }

namespace detail {

std::shared_ptr<const Door> readDoor(const json::Json& object) { return std::make_shared<const Door>(Door::fromJson(object)); }

}  // namespace detail

}  // namespace korvel::app

std::size_t std::hash<korvel::app::Door>::operator()(const korvel::app::Door& door) const noexcept {
  std::size_t h = std::hash<std::int64_t>{}(door.id);
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<std::string>{}(door.host));
  mix(std::hash<std::string>{}(door.ip));
  mix(std::hash<std::int64_t>{}(door.port));
  mix(std::hash<std::string>{}(door.base));
  mix(door.spkiSha256 ? std::hash<std::string>{}(*door.spkiSha256) : 0x5bd1e995U);
  return h;
}
