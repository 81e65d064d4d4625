#include "app/models/app_route_preset.h"

#include <algorithm>

#include "app/utils/store_text.h"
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

// A text member; absent or null: empty; another type fails.
std::string textMember(const json::Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) throw AppRoutePresetFormatException(std::string("AppRoutePreset: \"") + key + "\" must be a text");
  return it->get<std::string>();
}

}  // namespace

bool AppRoutePreset::isServiceId(std::string_view text) {
  if (text.empty() || text.size() > 18 || text.front() == '0') return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

AppRoutePreset::AppRoutePreset(std::string id, std::string name, std::vector<std::string> packages,
                               std::string destination, std::map<std::string, std::string> labels,
                               std::optional<std::string> selectedMode)
    : _id(std::move(id)),
      _name(std::move(name)),
      _packages(cleanPackages(std::move(packages))),
      _destination(std::move(destination)),
      _labels(std::move(labels)),
      _selectedMode(std::move(selectedMode)) {}

std::optional<std::string> AppRoutePreset::exitServiceId() const {
  if (!isServiceId(_destination)) return std::nullopt;
  return _destination;
}

AppRoutePreset AppRoutePreset::fromJson(const json::Json& value) {
  if (!value.is_object()) throw AppRoutePresetFormatException("AppRoutePreset: not an object");
  std::string id = textMember(value, "id");
  std::string name = textMember(value, "name");
  std::vector<std::string> packages;
  if (auto it = value.find("packages"); it != value.end() && !it->is_null()) {
    if (!it->is_array()) throw AppRoutePresetFormatException("AppRoutePreset: \"packages\" must be a list");
    for (const json::Json& p : *it) packages.push_back(local_stores::textForm(p));
  }
  std::string destination;
  if (auto it = value.find("destination"); it != value.end() && it->is_string()) {
    destination = it->get<std::string>();
    if (destination != "direct" && destination != "vpn" && !isServiceId(destination)) destination.clear();
  }
  std::map<std::string, std::string> labels;
  if (auto it = value.find("labels"); it != value.end() && !it->is_null()) {
    if (!it->is_object()) throw AppRoutePresetFormatException("AppRoutePreset: \"labels\" must be an object");
    for (auto l = it->begin(); l != it->end(); ++l) labels[l.key()] = local_stores::textForm(l.value());
  }
  return AppRoutePreset(std::move(id), std::move(name), std::move(packages), std::move(destination), std::move(labels));
}

json::Json AppRoutePreset::toJson() const {
  json::Json labels = json::Json::object();
  for (const auto& [k, v] : _labels) labels[k] = v;
  json::Json out = json::Json::object();
  out["id"] = _id;
  out["name"] = _name;
  out["packages"] = _packages;
  out["destination"] = _destination;
  out["labels"] = std::move(labels);
  return out;
}

}  // namespace korvel::app
