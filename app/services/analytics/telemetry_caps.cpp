/*
 * Keeps the cap and the set of limited names in one process-wide value that the getters and
 * isLimited() read. applyServerLimits() checks the two parts of a reply separately, so a bad one
 * leaves its old value while the other still takes effect. Built-in lists bound what a reply can
 * change.
 */
#include "app/services/analytics/telemetry_caps.h"

#include "lib/log/log.h"

namespace korvel::app {

using json::Json;

namespace {

constexpr int kMinimumNamePerMinute = 60;
constexpr double kMaximumNamePerMinute = 100000;
constexpr std::size_t kMaximumLimitedNames = 200;

struct Caps {
  int namePerMinute = TelemetryCaps::kDefaultNamePerMinute;
  std::set<std::string> limitedNames = TelemetryCaps::appList();
};

Caps& caps() {
  static auto* c = new Caps();
  return *c;
}

}  // namespace

const std::set<std::string>& TelemetryCaps::appList() {
  static const std::set<std::string> kNames = {"api_request_finished", "api_request_started", "navigation_changed",
                                               "ui_interaction", "ui_notice_shown"};
  return kNames;
}

const std::set<std::string>& TelemetryCaps::protectedNames() {
  static const std::set<std::string> kNames = {"diagnostic_storage_failed", "diagnostic_event_rejected"};
  return kNames;
}

int TelemetryCaps::namePerMinute() { return caps().namePerMinute; }
const std::set<std::string>& TelemetryCaps::limitedNames() { return caps().limitedNames; }

void TelemetryCaps::restoreDefaults() { caps() = Caps(); }

void TelemetryCaps::applyServerLimits(const Json& limits) {
  if (!limits.is_object()) return;
  if (auto it = limits.find("name_per_minute"); it != limits.end() && it->is_number()) {
    const double n = it->get<double>();
    // 0 switches the cap off, 60.5 is cut to 60, and 59.9 is ignored because the comparison comes
    // before the cut.
    if (n >= 0 && n <= kMaximumNamePerMinute) {
      if (n == 0) {
        caps().namePerMinute = 0;
      } else if (n >= kMinimumNamePerMinute) {
        caps().namePerMinute = static_cast<int>(n);
      } else {
        log::debug("telemetry", "name_per_minute=" + it->dump() + " below " + std::to_string(kMinimumNamePerMinute) +
                                    " ignored");
      }
    }
  }
  if (auto it = limits.find("limited_names"); it != limits.end() && it->is_array() && it->size() <= kMaximumLimitedNames) {
    bool allTexts = true;
    for (const Json& name : *it) allTexts = allTexts && name.is_string();
    // One element that is not a text rejects the list as a whole, while an unknown name is merely
    // skipped.
    if (allTexts) {
      std::set<std::string> names;
      for (const Json& element : *it) {
        const std::string name = element.get<std::string>();
        if (appList().count(name) != 0 && protectedNames().count(name) == 0) {
          names.insert(name);
        } else {
          log::debug("telemetry", "limited name " + name + " not in the app list ignored");
        }
      }
      // Replaces the set instead of adding to it: ["ui_interaction", "other"] leaves
      // ui_interaction as the one limited name, and an empty list limits nothing.
      caps().limitedNames = std::move(names);
    }
  }
}

bool TelemetryCaps::isLimited(std::string_view name) {
  // The set is keyed by std::string with the default ordering, which cannot look up a string_view.
  const std::string key(name);
  return caps().limitedNames.count(key) != 0 && protectedNames().count(key) == 0;
}

}  // namespace korvel::app
