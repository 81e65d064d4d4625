#pragma once

// The split exits of a service: where the location split configuration in force sends the
// traffic that enters through the service. The configuration (rules, presets, the "others"
// destination) is read from the backend by the split's openers; SplitMissingExitsWatch keeps
// the one adopted last.
//
//   LocationSplitConfig config = LocationSplitConfig::fromJson(reply["data"]);
//   std::optional<SplitExits> exits = splitExitsOf(service, services, watch.adoptedConfig());
//   for (const SplitExitLine& line : exits->lines) line.splitExit().label("de");

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/features/split_tunnel/traffic_preset.h"
#include "app/models/active_service.h"
#include "app/models/service_location_label.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/change_notifier.h"
#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

// One rule of a location split configuration.
struct LocationSplitRule {
  // A service id, "direct", "vpn" or "block".
  std::string destination;
  std::string presetId;
  // The rule as it was read, members this client does not know included (written back).
  json::Json source = json::Json::object();
};

// The account's location split configuration (GET "/split-tunneling", its "data").
struct LocationSplitConfig {
  int revision = 0;
  // The service the split traffic enters through; empty: the split is off.
  std::string entryServiceId;
  // Where the rest of the traffic goes: "direct" or a service id.
  std::string others = "direct";
  std::vector<TrafficPreset> presets;
  std::vector<LocationSplitRule> rules;
  // Kept as read (null when absent) and written back unchanged.
  json::Json appDestinations;
  json::Json appPresets;
  // The object as read: members this client does not know are written back as they were.
  json::Json source = json::Json::object();

  // "revision" (integer, 0 otherwise), "entry_service_id" (text; null or absent: empty),
  // "others" (text, "direct" otherwise), "presets" (objects read as TrafficPreset), "rules"
  // (objects with "destination" and "preset_id" texts), "app_destinations", "app_presets".
  // Throws SplitConfigFormatException for a value that is not an object, or a preset that
  // cannot be read.
  static LocationSplitConfig fromJson(const json::Json& object);
  // The object as read with the members above set from this configuration:
  // "entry_service_id" null when empty, the presets and the app members as read.
  json::Json toJson() const;
};

class SplitConfigFormatException : public toolkit::async::AppException {
 public:
  explicit SplitConfigFormatException(std::string message)
      : AppException("SplitConfigFormatException", std::move(message)) {}
};

// Where one line of a split scheme leaves: through a service, or directly.
struct SplitExit {
  ActiveServicePtr service;
  bool direct = false;

  // The location label of the exit's service in the language; none without a service.
  std::optional<ServiceLocationLabel> label(std::string_view language) const;
};

struct SplitExitLine {
  // A rule's traffic, the rest of the traffic, or the Russian sites of an automatic Russian
  // pair entry (which leave through the entry itself).
  enum class Kind { rule, rest, ruSites };
  Kind kind = Kind::rule;
  // The exit service; null for a direct exit.
  ActiveServicePtr exit;
  bool direct = false;
  // The rule's preset; empty for the other lines.
  std::string presetId;

  SplitExit splitExit() const { return {.service = exit, .direct = direct}; }
};

struct SplitExits {
  // The service the traffic enters through.
  ActiveServicePtr entry;
  std::vector<SplitExitLine> lines;
  // Some traffic leaves directly (the rest, or a rule, goes "direct").
  bool direct = false;

  // The distinct exit services of the rule and rest lines, in line order.
  ActiveServiceList exitServices() const;
};

// The scheme of `service` under the configuration. When the configuration's entry is this
// service: a rule line per rule whose destination resolves ("direct": the direct exit; a
// service id: that service of the list, this service for its own id; "vpn", "block", empty
// or unknown: none), then the rest line for "others" when it resolves. Otherwise, for an
// automatic Russian pair entry: its Russian-sites line through itself and, when its paired
// exit is listed, the rest line through that. None when no line results.
std::optional<SplitExits> splitExitsOf(const ActiveService& service, const ActiveServiceList& services,
                                       const std::optional<LocationSplitConfig>& config);

// The service serving as that split exit (first match), or null.
ActiveServicePtr splitExitService(const ActiveServiceList& services, const std::string& exitId);

// The missing exits of the account's split service, and the configuration adopted last.
class SplitMissingExitsWatch : public toolkit::async::ChangeNotifier {
 public:
  static SplitMissingExitsWatch& instance();

  // The location split configuration adopted last; none until the split pages load one.
  const std::optional<LocationSplitConfig>& adoptedConfig() const { return _config; }
  void adoptConfig(std::optional<LocationSplitConfig> config);

 private:
  SplitMissingExitsWatch() = default;
  std::optional<LocationSplitConfig> _config;
};

}  // namespace korvel::app
