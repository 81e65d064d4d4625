#pragma once

// AppRoutePreset: a saved rule that sends a group of programs directly, through the VPN, or
// through one particular service. Immutable; built by fromJson or the constructor (both
// clean the program list), written by toJson.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

class AppRoutePreset {
 public:
  // Packages are trimmed; empty ones and repeats (keeping the first) are dropped.
  AppRoutePreset(std::string id, std::string name, std::vector<std::string> packages, std::string destination,
                 std::map<std::string, std::string> labels);

  // Reads any JSON object without failing: absent texts and lists count as empty; a
  // destination other than "direct", "vpn" or a service id (1 to 18 digits, no leading 0)
  // reads as the empty text. A value that is not an object reads as an empty preset.
  static AppRoutePreset fromJson(const json::Json& value);
  json::Json toJson() const;
  // A destination that names a service: 1 to 18 digits without a leading 0.
  static bool isServiceIdDestination(std::string_view text);

  const std::string& id() const { return _id; }
  const std::string& name() const { return _name; }
  const std::vector<std::string>& packages() const { return _packages; }
  // "direct", "vpn", a service id, or empty.
  const std::string& destination() const { return _destination; }
  const std::map<std::string, std::string>& labels() const { return _labels; }

  friend bool operator==(const AppRoutePreset&, const AppRoutePreset&) = default;

 private:
  std::string _id;
  std::string _name;
  std::vector<std::string> _packages;
  std::string _destination;
  std::map<std::string, std::string> _labels;
};

}  // namespace korvel::app
