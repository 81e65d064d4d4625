#pragma once

// AppRoutePreset: a group of programs and one destination for all of them: around the tunnel
// ("direct"), through the tunnel like other traffic ("vpn"), through another of the account's
// services as exit (its id), or not chosen yet (empty). Immutable; the constructor and
// fromJson clean the program list, toJson writes {"id", "name", "packages", "destination",
// "labels"}.
//
//   AppRoutePreset preset("p1", "Browsers", {"c:\\tools\\web.exe"}, "direct");
//   AppRoutePreset read = AppRoutePreset::fromJson(object);   // throws AppRoutePresetFormatException
//   if (std::optional<std::string> exit = preset.exitServiceId()) ...
//
// Program keys and the platforms they fit are in app_route_keys.h.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/app_route_keys.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class AppRoutePresetFormatException : public toolkit::async::AppException {
 public:
  explicit AppRoutePresetFormatException(std::string message)
      : AppException("AppRoutePresetFormatException", std::move(message)) {}
};

class AppRoutePreset {
 public:
  // Packages are trimmed; empty ones and repeats (keeping the first) are dropped. The
  // destination is kept as given.
  AppRoutePreset(std::string id, std::string name, std::vector<std::string> packages, std::string destination,
                 std::map<std::string, std::string> labels = {}, std::optional<std::string> selectedMode = std::nullopt);

  // "id" and "name": texts (absent or null: empty); "packages": a list whose elements are taken
  // in their text form and cleaned; "destination": "direct", "vpn" or a service id, anything
  // else empty; "labels": an object whose keys and values are taken in their text form. A
  // value that is not an object, a non-text id or name, packages that are no list or labels
  // that are no object throw AppRoutePresetFormatException.
  static AppRoutePreset fromJson(const json::Json& value);
  // {"id", "name", "packages", "destination", "labels"}; the selected mode is never written.
  json::Json toJson() const;
  // A service id: 1 to 18 decimal digits without a leading 0.
  static bool isServiceId(std::string_view text);
  static bool isServiceIdDestination(std::string_view text) { return isServiceId(text); }

  const std::string& id() const { return _id; }
  const std::string& name() const { return _name; }
  const std::vector<std::string>& packages() const { return _packages; }
  // "direct", "vpn", a service id, or empty.
  const std::string& destination() const { return _destination; }
  const std::map<std::string, std::string>& labels() const { return _labels; }
  // The editor's choice "allowlist" or "bypass", carried back to the location split page.
  const std::optional<std::string>& selectedMode() const { return _selectedMode; }
  // The destination when it is a service id.
  std::optional<std::string> exitServiceId() const;

  friend bool operator==(const AppRoutePreset&, const AppRoutePreset&) = default;

 private:
  std::string _id;
  std::string _name;
  std::vector<std::string> _packages;
  std::string _destination;
  std::map<std::string, std::string> _labels;
  std::optional<std::string> _selectedMode;
};

}  // namespace korvel::app
