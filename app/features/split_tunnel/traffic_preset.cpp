/*
 * Turns a JSON object into a TrafficPreset and picks its name for a language. A missing or
 * mistyped id or name throws, while odd optional members leave their defaults, so they do not cost
 * the caller the whole preset.
 */
#include "app/features/split_tunnel/traffic_preset.h"

#include <cstdint>
#include <limits>

namespace korvel::app {

namespace {

std::string requiredText(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) {
    throw TrafficPresetFormatException(std::string("TrafficPreset: \"") + key + "\" must be a text");
  }
  return it->get<std::string>();
}

// A missing member and one that is no array both give an empty list; items that are no texts are
// skipped and the order is kept.
std::vector<std::string> textList(const json::Json& object, const char* key) {
  std::vector<std::string> texts;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array()) return texts;
  for (const json::Json& item : *it) {
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

}  // namespace

TrafficPreset TrafficPreset::fromJson(const json::Json& object) {
  if (!object.is_object()) throw TrafficPresetFormatException("TrafficPreset: not an object");
  TrafficPreset preset;
  preset.id = requiredText(object, "id");
  preset.name = requiredText(object, "name");
  if (const auto names = object.find("names"); names != object.end() && names->is_object()) {
    for (const auto& [language, text] : names->items()) {
      if (text.is_string()) preset.names[language] = text.get<std::string>();
    }
  }
  preset.networks = textList(object, "networks");
  preset.domains = textList(object, "domains");
  if (const auto count = object.find("network_count"); count != object.end() && count->is_number_integer()) {
    // Read as 64 bits so the range is checked before narrowing: 2147483648 or -1 leaves the
    // default count.
    const auto value = count->get<std::int64_t>();
    if (value >= 0 && value <= std::numeric_limits<int>::max()) preset.networkCount = static_cast<int>(value);
  }
  return preset;
}

// The reference points into this preset and is valid only while the preset lives unchanged.
const std::string& TrafficPreset::nameFor(const std::string& language) const {
  const auto it = names.find(language);
  return it != names.end() ? it->second : name;
}

}  // namespace korvel::app
