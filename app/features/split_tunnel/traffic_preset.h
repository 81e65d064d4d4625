#pragma once

// TrafficPreset: one traffic preset of the account's location split, as "/split-tunneling/
// presets" lists them: a kind of traffic (a service, a country) that a split rule may name,
// with its display names, networks and domains.
//
//   TrafficPreset preset = TrafficPreset::fromJson(object);   // throws TrafficPresetFormatException
//   std::string shown = preset.nameFor("de");
//
// "id" and "name" must be texts (another type fails the reading); "names" (language code to
// name), "networks" and "domains" (lists of texts) of another type read as empty, and their
// members that are not texts are passed over; "network_count" is 0 when absent or not an
// integer.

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
  std::string id;
  // The default name.
  std::string name;
  // Names by language code.
  std::map<std::string, std::string> names;
  std::vector<std::string> networks;
  std::vector<std::string> domains;
  int networkCount = 0;

  static TrafficPreset fromJson(const json::Json& object);
  // The name for the language code when the preset has one, else the default name.
  const std::string& nameFor(const std::string& language) const;
};

}  // namespace korvel::app
