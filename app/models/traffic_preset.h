#pragma once

// TrafficPreset: a named group of targets of the account's location split (a kind of traffic,
// a service, a country) that a split rule may name. Catalogue presets keep their networks on
// the backend and tell only their number; custom presets (ids beginning "custom:") carry
// their own networks and domains.
//
//   TrafficPreset preset = TrafficPreset::fromJson(object);   // throws TrafficPresetFormatException
//   std::string shown = preset.localizedName("de");
//   json::Json written = preset.toJson();                      // {"id", "name", "networks", "domains"}
//
// Reading: "id" and "name" are required texts; "names" is an object of texts, "networks" and
// "domains" lists of texts, "network_count" an integer (each absent or null: empty, 0). Any
// other type, anywhere, fails the reading.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class TrafficPresetFormatException : public toolkit::async::AppException {
 public:
  explicit TrafficPresetFormatException(std::string message)
      : AppException("TrafficPresetFormatException", std::move(message)) {}
};

struct TrafficPreset {
  // Ids beginning with this are the user's own presets.
  static constexpr const char* kCustomIdPrefix = "custom:";

  std::string id;
  // The default name.
  std::string name;
  // Names by language code.
  std::map<std::string, std::string> names;
  // IP addresses and networks in CIDR notation (custom presets).
  std::vector<std::string> networks;
  // Domain names (custom presets).
  std::vector<std::string> domains;
  // The number of networks of a catalogue preset; 0 for custom presets.
  std::int64_t networkCount = 0;

  static TrafficPreset fromJson(const json::Json& object);
  // {"id", "name", "networks", "domains"} in that order; the names and the network count stay
  // with the catalogue and are never written.
  json::Json toJson() const;
  // The name for the language code when the preset has one, else the default name.
  const std::string& localizedName(const std::string& language) const;
  const std::string& nameFor(const std::string& language) const { return localizedName(language); }
  bool isCustom() const { return id.rfind(kCustomIdPrefix, 0) == 0; }

  friend bool operator==(const TrafficPreset&, const TrafficPreset&) = default;
};

}  // namespace korvel::app
