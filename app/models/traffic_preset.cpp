/*
 * Reads a preset from a JSON object and writes it back. Reading is strict: a missing required text
 * or a wrongly typed value throws with the key in the message, so the caller never gets a
 * half-read preset. Writing is not the exact inverse, since a preset with translated names or a
 * non-zero network count does not compare equal after a round trip.
 */
#include "app/models/traffic_preset.h"

namespace korvel::app {

namespace {

// Must not return: callers go on to dereference the iterator they have just checked.
[[noreturn]] void fail(const char* key, const char* what) {
  throw TrafficPresetFormatException(std::string("TrafficPreset: \"") + key + "\" " + what);
}

std::string requiredText(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  // Null is refused here, unlike in the optional members, but an empty text passes.
  if (it == object.end() || !it->is_string()) fail(key, "must be a text");
  return it->get<std::string>();
}

// A list of texts; absent or null: empty.
std::vector<std::string> textList(const json::Json& object, const char* key) {
  std::vector<std::string> texts;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return texts;
  if (!it->is_array()) fail(key, "must be a list of texts");
  for (const json::Json& item : *it) {
    if (!item.is_string()) fail(key, "must be a list of texts");
    texts.push_back(item.get<std::string>());
  }
  return texts;
}

}  // namespace

TrafficPreset TrafficPreset::fromJson(const json::Json& object) {
  if (!object.is_object()) throw TrafficPresetFormatException("TrafficPreset: not an object");
  TrafficPreset preset;
  preset.id = requiredText(object, "id");
  preset.name = requiredText(object, "name");
  if (const auto names = object.find("names"); names != object.end() && !names->is_null()) {
    if (!names->is_object()) fail("names", "must be an object of texts");
    for (const auto& [language, text] : names->items()) {
      if (!text.is_string()) fail("names", "must be an object of texts");
      preset.names[language] = text.get<std::string>();
    }
  }
  preset.networks = textList(object, "networks");
  preset.domains = textList(object, "domains");
  if (const auto count = object.find("network_count"); count != object.end() && !count->is_null()) {
    if (!count->is_number_integer()) fail("network_count", "must be an integer");
    // An unsigned value above INT64_MAX would turn negative in the signed read, so it is capped:
    // 9223372036854775808 is stored as 9223372036854775807.
    preset.networkCount = count->is_number_unsigned() && count->get<std::uint64_t>() > INT64_MAX
                              ? INT64_MAX
                              : count->get<std::int64_t>();
  }
  return preset;
}

json::Json TrafficPreset::toJson() const {
  json::Json out = json::Json::object();
  out["id"] = id;
  out["name"] = name;
  out["networks"] = networks;
  out["domains"] = domains;
  return out;
}

// The code must match exactly: "de-AT" does not find "de". The reference points into this preset
// and must not outlive it.
const std::string& TrafficPreset::localizedName(const std::string& language) const {
  const auto it = names.find(language);
  return it != names.end() ? it->second : name;
}

}  // namespace korvel::app
