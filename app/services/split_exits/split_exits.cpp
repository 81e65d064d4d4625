#include "app/services/split_exits/split_exits.h"

#include <algorithm>

namespace korvel::app {

ActiveServiceList SplitExits::exitServices() const {
  ActiveServiceList out;
  for (const SplitExitLine& line : lines) {
    if (!line.exit) continue;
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

std::optional<SplitExits> splitExitsOf(const ActiveService& service, const ActiveServiceList& services,
                                       const std::optional<LocationSplitConfig>& config) {
  if (!config || config->entryServiceId.empty() || config->entryServiceId != service.id()) return std::nullopt;
  SplitExits exits;
  for (const LocationSplitRule& rule : config->rules) {
    if (rule.destination == "direct") exits.direct = true;
    if (ActiveServicePtr exit = splitExitService(services, rule.destination)) {
      exits.lines.push_back({.kind = SplitExitLine::Kind::rule, .exit = exit, .presetId = rule.presetId});
    }
  }
  if (config->others == "direct") exits.direct = true;
  if (ActiveServicePtr rest = splitExitService(services, config->others)) {
    exits.lines.push_back({.kind = SplitExitLine::Kind::rest, .exit = rest});
  }
  if (exits.lines.empty()) return std::nullopt;
  return exits;
}

SplitMissingExitsWatch& SplitMissingExitsWatch::instance() {
  static SplitMissingExitsWatch* watch = new SplitMissingExitsWatch();
  return *watch;
}

void SplitMissingExitsWatch::adoptConfig(std::optional<LocationSplitConfig> config) {
  _config = std::move(config);
  notifyListeners();
}

}  // namespace korvel::app
