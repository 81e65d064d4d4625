#include "app/models/location_split_config.h"

#include <initializer_list>
#include <utility>

#include "lib/json/value_text.h"

namespace korvel::app {

namespace {

[[noreturn]] void fail(const std::string& what) { throw SplitConfigFormatException("LocationSplitConfig: " + what); }

// The member, or null when absent or null.
const json::Json* present(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::string textOr(const json::Json& object, const char* key, std::string fallback) {
  const json::Json* value = present(object, key);
  if (value == nullptr) return fallback;
  if (!value->is_string()) fail(std::string("\"") + key + "\" must be a text");
  return value->get<std::string>();
}

const json::Json* listOrNone(const json::Json& object, const char* key) {
  const json::Json* value = present(object, key);
  if (value != nullptr && !value->is_array()) fail(std::string("\"") + key + "\" must be a list");
  return value;
}

// The object's members that the reader does not know, as read, after the written ones.
void appendUnknown(json::Json& out, const json::Json& source, std::initializer_list<const char*> known) {
  if (!source.is_object()) return;
  for (auto it = source.begin(); it != source.end(); ++it) {
    bool isKnown = false;
    for (const char* key : known) isKnown = isKnown || it.key() == key;
    if (!isKnown) out[it.key()] = it.value();
  }
}

}  // namespace

TrafficRule TrafficRule::fromJson(const json::Json& object) {
  if (!object.is_object()) fail("a rule is not an object");
  const auto presetId = object.find("preset_id");
  const auto destination = object.find("destination");
  if (presetId == object.end() || !presetId->is_string()) fail("a rule's \"preset_id\" must be a text");
  if (destination == object.end() || !destination->is_string()) fail("a rule's \"destination\" must be a text");
  return {.destination = destination->get<std::string>(), .presetId = presetId->get<std::string>(), .source = object};
}

json::Json TrafficRule::toJson() const {
  json::Json out = json::Json::object();
  out["preset_id"] = presetId;
  out["destination"] = destination;
  appendUnknown(out, source, {"preset_id", "destination"});
  return out;
}

LocationSplitConfig LocationSplitConfig::fromJson(const json::Json& object) {
  if (!object.is_object()) fail("not an object");
  LocationSplitConfig config;
  config.source = object;
  if (const json::Json* revision = present(object, "revision")) {
    if (!revision->is_number_integer()) fail("\"revision\" must be an integer");
    if (revision->is_number_unsigned() && revision->get<std::uint64_t>() > INT64_MAX) fail("\"revision\" is too large");
    config.revision = revision->get<std::int64_t>();
  }
  config.entryServiceId = textOr(object, "entry_service_id", "");
  config.others = textOr(object, "others", "direct");
  if (const json::Json* presets = listOrNone(object, "presets")) {
    for (const json::Json& preset : *presets) {
      if (!preset.is_object()) fail("a preset is not an object");
      try {
        config.presets.push_back(TrafficPreset::fromJson(preset));
      } catch (const TrafficPresetFormatException& e) {
        fail(e.what());
      }
    }
  }
  if (const json::Json* rules = listOrNone(object, "rules")) {
    for (const json::Json& rule : *rules) config.rules.push_back(TrafficRule::fromJson(rule));
  }
  if (const auto destinations = object.find("app_destinations"); destinations != object.end()) {
    config.appDestinations.emplace();
    if (!destinations->is_null()) {
      if (!destinations->is_array()) fail("\"app_destinations\" must be a list");
      for (const json::Json& id : *destinations) config.appDestinations->push_back(json::valueText(id));
    }
  }
  if (const auto presets = object.find("app_presets"); presets != object.end()) {
    config.appPresets.emplace();
    if (!presets->is_null()) {
      if (!presets->is_array()) fail("\"app_presets\" must be a list");
      for (const json::Json& preset : *presets) {
        if (!preset.is_object()) continue;
        try {
          config.appPresets->push_back(AppRoutePreset::fromJson(preset));
        } catch (const AppRoutePresetFormatException& e) {
          fail(e.what());
        }
      }
    }
  }
  return config;
}

json::Json LocationSplitConfig::toJson() const {
  json::Json out = json::Json::object();
  out["revision"] = revision;
  out["entry_service_id"] = entryServiceId;
  out["others"] = others;
  json::Json presetList = json::Json::array();
  for (const TrafficPreset& preset : presets) presetList.push_back(preset.toJson());
  out["presets"] = std::move(presetList);
  json::Json ruleList = json::Json::array();
  for (const TrafficRule& rule : rules) ruleList.push_back(rule.toJson());
  out["rules"] = std::move(ruleList);
  if (appDestinations) out["app_destinations"] = *appDestinations;
  if (appPresets) {
    json::Json list = json::Json::array();
    for (const AppRoutePreset& preset : *appPresets) list.push_back(preset.toJson());
    out["app_presets"] = std::move(list);
  }
  appendUnknown(out, source,
                {"revision", "entry_service_id", "others", "presets", "rules", "app_destinations", "app_presets"});
  return out;
}

}  // namespace korvel::app
