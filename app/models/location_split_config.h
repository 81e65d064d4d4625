#pragma once

// The account's location split configuration: the entry service, the rules that send groups of
// targets (presets) to destinations, where the rest of the traffic goes, and the application
// route presets that belong to the entry. The backend keeps the authoritative copy and sends it
// as the "data" member of its "/split-tunneling" replies; a device that keeps its split per
// device holds a copy in its preferences (local_split_storage.h).
//
//   LocationSplitConfig config = LocationSplitConfig::fromJson(reply["data"]);  // throws SplitConfigFormatException
//   config.rules.push_back({.destination = "direct", .presetId = "youtube"});
//   json::Json body = config.toJson();
//
// The records keep the members this client does not know and write them back after their own,
// so a configuration written by a newer client survives an edit here.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/app_route_preset.h"
#include "app/models/traffic_preset.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

class SplitConfigFormatException : public toolkit::async::AppException {
 public:
  explicit SplitConfigFormatException(std::string message)
      : AppException("SplitConfigFormatException", std::move(message)) {}
};

// One rule of a location split configuration: the targets of a preset go to a destination.
struct TrafficRule {
  // "direct", "block", a service id (the entry's own or another service as exit), or empty
  // while not chosen.
  std::string destination;
  // A catalogue preset, or one of the configuration's own presets.
  std::string presetId;
  // The rule as it was read; its members other than the two above are written back.
  json::Json source = json::Json::object();

  // "preset_id" and "destination" are required texts; throws SplitConfigFormatException
  // otherwise, or for a value that is not an object.
  static TrafficRule fromJson(const json::Json& object);
  // {"preset_id", "destination"}, then the other members as read.
  json::Json toJson() const;
};

using LocationSplitRule = TrafficRule;

// The account's location split configuration (the "data" of GET "/split-tunneling").
struct LocationSplitConfig {
  std::int64_t revision = 0;
  // The service the split traffic enters through; empty: the account has no split entry.
  std::string entryServiceId;
  // Where the traffic that no rule takes goes: "direct" or a service id; empty while the user
  // has not chosen (never read so, never sent so).
  std::string others = "direct";
  // The configuration's own presets (ids beginning "custom:").
  std::vector<TrafficPreset> presets;
  // In the order the user arranged them.
  std::vector<TrafficRule> rules;
  // The service ids the application route presets may use as exits; none when the backend did
  // not send the key. Present (even empty): the entry can send programs through other services.
  std::optional<std::vector<std::string>> appDestinations;
  // The application route presets of this configuration; none when the backend did not send
  // the key.
  std::optional<std::vector<AppRoutePreset>> appPresets;
  // The object as read: its members other than the ones above are written back after them.
  json::Json source = json::Json::object();

  // By key: "revision" integer (0), "entry_service_id" text (empty), "others" text ("direct"),
  // "presets" list of objects (TrafficPreset::fromJson), "rules" list of objects
  // (TrafficRule::fromJson), "app_destinations" list (each element's text form; null: empty
  // list; absent: none), "app_presets" list (objects through AppRoutePreset::fromJson, other
  // elements skipped; null: empty list; absent: none); absent or null members take the value in
  // brackets. Any other type, and a preset, rule or application preset that cannot be read,
  // throws SplitConfigFormatException: no partial record.
  static LocationSplitConfig fromJson(const json::Json& object);
  // "revision", "entry_service_id", "others", "presets", "rules", then "app_destinations" and
  // "app_presets" only when present, then the unknown members of the object as read.
  json::Json toJson() const;
};

}  // namespace korvel::app
