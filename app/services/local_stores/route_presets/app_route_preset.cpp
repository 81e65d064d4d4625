#include "app/services/local_stores/route_presets/app_route_preset.h"

#include <algorithm>

#include "app/services/local_stores/store_text.h"
#include "lib/text/trim.h"

namespace korvel::app {
namespace {

std::vector<std::string> cleanPackages(std::vector<std::string> raw) {
  std::vector<std::string> out;
  for (const std::string& p : raw) {
    std::string t(text::trim(p));
    if (t.empty() || std::find(out.begin(), out.end(), t) != out.end()) continue;
    out.push_back(std::move(t));
  }
  return out;
}

std::string memberText(const json::Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? std::string() : local_stores::textForm(*it);
}

}  // namespace

bool AppRoutePreset::isServiceIdDestination(std::string_view text) {
  if (text.empty() || text.size() > 18 || text.front() == '0') return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

AppRoutePreset::AppRoutePreset(std::string id, std::string name, std::vector<std::string> packages,
                               std::string destination, std::map<std::string, std::string> labels)
    : _id(std::move(id)),
      _name(std::move(name)),
      _packages(cleanPackages(std::move(packages))),
      _destination(std::move(destination)),
      _labels(std::move(labels)) {}

AppRoutePreset AppRoutePreset::fromJson(const json::Json& value) {
  if (!value.is_object()) return AppRoutePreset({}, {}, {}, {}, {});
  std::vector<std::string> packages;
  if (auto it = value.find("packages"); it != value.end() && it->is_array()) {
    for (const json::Json& p : *it) packages.push_back(local_stores::textForm(p));
  }
  std::string destination = memberText(value, "destination");
  if (destination != "direct" && destination != "vpn" && !isServiceIdDestination(destination)) destination.clear();
  std::map<std::string, std::string> labels;
  if (auto it = value.find("labels"); it != value.end() && it->is_object()) {
    for (auto l = it->begin(); l != it->end(); ++l) labels[l.key()] = local_stores::textForm(l.value());
  }
  return AppRoutePreset(memberText(value, "id"), memberText(value, "name"), std::move(packages),
                        std::move(destination), std::move(labels));
}

json::Json AppRoutePreset::toJson() const {
  json::Json labels = json::Json::object();
  for (const auto& [k, v] : _labels) labels[k] = v;
  return json::Json{{"id", _id}, {"name", _name}, {"packages", _packages}, {"destination", _destination},
                    {"labels", std::move(labels)}};
}

}  // namespace korvel::app
