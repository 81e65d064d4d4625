#pragma once

// The split exits of a service: where the location split configuration in force sends the
// traffic that enters through the service. The configuration itself (rules, presets, the
// "others" destination) is loaded by the split-tunnelling pages, which do not exist yet, so
// SplitMissingExitsWatch has adopted no configuration and every service has no split exits.
//
//   std::optional<SplitExits> exits = splitExitsOf(service, services, watch.adoptedConfig());

#include <optional>
#include <string>
#include <vector>

#include "app/models/active_service.h"
#include "platform/toolkit/async/change_notifier.h"

namespace korvel::app {

// The parts of a location split configuration the exits read.
struct LocationSplitRule {
  // A service id, "direct" or "vpn".
  std::string destination;
  std::string presetId;
};
struct LocationSplitConfig {
  std::string entryServiceId;
  // Where the rest of the traffic goes: "direct" or a service id.
  std::string others = "direct";
  std::vector<LocationSplitRule> rules;
};

struct SplitExitLine {
  enum class Kind { rule, rest };
  Kind kind = Kind::rule;
  ActiveServicePtr exit;
  // The rule's preset; empty for the rest line.
  std::string presetId;
};

struct SplitExits {
  std::vector<SplitExitLine> lines;
  // Some traffic leaves directly (the rest, or a rule, goes "direct").
  bool direct = false;

  // The distinct exit services, in line order.
  ActiveServiceList exitServices() const;
};

// The exits of `service` under the configuration: none without a configuration, when it names
// another entry, or when no line results.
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
