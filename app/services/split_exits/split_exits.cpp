#include "app/services/split_exits/split_exits.h"

#include <algorithm>
#include <utility>

namespace korvel::app {

namespace {

std::string textMember(const json::Json& object, const char* key, std::string fallback = {}) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::move(fallback);
}

json::Json memberOrNull(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() ? *it : json::Json();
}

// What the missing-exit watch compares: the entry, the rest's destination and the rules.
json::Json fingerprintOf(const std::optional<LocationSplitConfig>& config) {
  if (!config) return json::Json();
  json::Json rules = json::Json::array();
  for (const LocationSplitRule& rule : config->rules) rules.push_back(json::Json::array({rule.presetId, rule.destination}));
  return json::Json::array({config->entryServiceId, config->others, std::move(rules)});
}

}  // namespace

LocationSplitConfig LocationSplitConfig::fromJson(const json::Json& object) {
  if (!object.is_object()) throw SplitConfigFormatException("The split configuration is not an object");
  LocationSplitConfig config;
  config.source = object;
  auto revision = object.find("revision");
  if (revision != object.end() && revision->is_number_integer()) config.revision = revision->get<int>();
  config.entryServiceId = textMember(object, "entry_service_id");
  config.others = textMember(object, "others", "direct");
  auto presets = object.find("presets");
  if (presets != object.end() && presets->is_array()) {
    for (const json::Json& preset : *presets) {
      if (!preset.is_object()) continue;
      try {
        config.presets.push_back(TrafficPreset::fromJson(preset));
      } catch (const TrafficPresetFormatException& e) {
        throw SplitConfigFormatException(e.what());
      }
    }
  }
  auto rules = object.find("rules");
  if (rules != object.end() && rules->is_array()) {
    for (const json::Json& rule : *rules) {
      if (!rule.is_object()) continue;
      config.rules.push_back({.destination = textMember(rule, "destination"),
                              .presetId = textMember(rule, "preset_id"),
                              .source = rule});
    }
  }
  config.appDestinations = memberOrNull(object, "app_destinations");
  config.appPresets = memberOrNull(object, "app_presets");
  return config;
}

json::Json LocationSplitConfig::toJson() const {
  json::Json out = source.is_object() ? source : json::Json::object();
  out["revision"] = revision;
  out["entry_service_id"] = entryServiceId.empty() ? json::Json() : json::Json(entryServiceId);
  out["others"] = others;
  json::Json list = json::Json::array();
  for (const LocationSplitRule& rule : rules) {
    json::Json written = rule.source.is_object() ? rule.source : json::Json::object();
    written["destination"] = rule.destination;
    if (rule.presetId.empty()) {
      written.erase("preset_id");
    } else {
      written["preset_id"] = rule.presetId;
    }
    list.push_back(std::move(written));
  }
  out["rules"] = std::move(list);
  if (!appDestinations.is_null()) out["app_destinations"] = appDestinations;
  if (!appPresets.is_null()) out["app_presets"] = appPresets;
  return out;
}

std::optional<ServiceLocationLabel> SplitExit::label(std::string_view language) const {
  if (!service) return std::nullopt;
  return serviceLocationLabel(*service, language);
}

ActiveServiceList SplitExits::exitServices() const {
  ActiveServiceList out;
  for (const SplitExitLine& line : lines) {
    // The Russian sites leave through the entry itself: it is no exit of its own.
    if (!line.exit || line.kind == SplitExitLine::Kind::ruSites) continue;
    const bool seen =
        std::any_of(out.begin(), out.end(), [&](const ActiveServicePtr& s) { return s->id() == line.exit->id(); });
    if (!seen) out.push_back(line.exit);
  }
  return out;
}

ActiveServicePtr splitExitService(const ActiveServiceList& services, const std::string& exitId) {
  for (const ActiveServicePtr& service : services) {
    if (service && service->id() == exitId) return service;
  }
  return nullptr;
}

namespace {

// This service as a list member: the listed one, else a copy.
ActiveServicePtr selfOf(const ActiveService& service, const ActiveServiceList& services) {
  if (ActiveServicePtr listed = splitExitService(services, service.id())) return listed;
  return std::make_shared<const ActiveService>(service);
}

// The line of a destination: direct, a listed service (this one for its own id), or none.
std::optional<SplitExitLine> lineTo(const std::string& destination, const ActiveService& service,
                                    const ActiveServiceList& services, SplitExitLine::Kind kind) {
  if (destination == "direct") return SplitExitLine{.kind = kind, .direct = true};
  if (destination.empty() || destination == "vpn" || destination == "block") return std::nullopt;
  if (destination == service.id()) return SplitExitLine{.kind = kind, .exit = selfOf(service, services)};
  if (ActiveServicePtr exit = splitExitService(services, destination)) return SplitExitLine{.kind = kind, .exit = exit};
  return std::nullopt;
}

}  // namespace

std::optional<SplitExits> splitExitsOf(const ActiveService& service, const ActiveServiceList& services,
                                       const std::optional<LocationSplitConfig>& config) {
  SplitExits exits;
  exits.entry = selfOf(service, services);
  if (config && !config->entryServiceId.empty() && config->entryServiceId == service.id()) {
    for (const LocationSplitRule& rule : config->rules) {
      if (std::optional<SplitExitLine> line = lineTo(rule.destination, service, services, SplitExitLine::Kind::rule)) {
        line->presetId = rule.presetId;
        exits.direct = exits.direct || line->direct;
        exits.lines.push_back(std::move(*line));
      }
    }
    if (std::optional<SplitExitLine> rest = lineTo(config->others, service, services, SplitExitLine::Kind::rest)) {
      exits.direct = exits.direct || rest->direct;
      exits.lines.push_back(std::move(*rest));
    }
  } else if (service.isRuAutoPairEntry()) {
    exits.lines.push_back({.kind = SplitExitLine::Kind::ruSites, .exit = exits.entry});
    if (service.pairedExitServiceId()) {
      if (ActiveServicePtr paired = splitExitService(services, std::to_string(*service.pairedExitServiceId()))) {
        exits.lines.push_back({.kind = SplitExitLine::Kind::rest, .exit = paired});
      }
    }
  }
  if (exits.lines.empty()) return std::nullopt;
  return exits;
}

SplitMissingExitsWatch& SplitMissingExitsWatch::instance() {
  static SplitMissingExitsWatch* watch = new SplitMissingExitsWatch();
  return *watch;
}

void SplitMissingExitsWatch::adoptConfig(std::optional<LocationSplitConfig> config) {
  if (fingerprintOf(config) == fingerprintOf(_config)) return;
  _config = std::move(config);
  notifyListeners();
}

}  // namespace korvel::app
