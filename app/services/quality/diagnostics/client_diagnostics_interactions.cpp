// ClientDiagnostics: counts and single events of the user's interactions with the screens.

#include <algorithm>

#include "app/services/quality/diagnostics/client_diagnostics.h"
#include "app/services/quality/diagnostics/client_diagnostics_state.h"

namespace korvel::app {

namespace {

std::string textField(const json::Json& props, const char* key) {
  if (!props.is_object() || !props.contains(key)) return "unknown";
  const json::Json& value = props.at(key);
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? std::string("unknown") : value.dump();
}

}  // namespace

void ClientDiagnostics::countInteraction(const std::string& kind, const std::string& action) {
  try {
    std::string key = kind;
    key += '\0';
    key += action;
    auto& counts = diagnosticsState().interactionCounts;
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == key; });
    if (it == counts.end()) {
      counts.emplace_back(std::move(key), 1);
    } else {
      ++it->second;
    }
  } catch (...) {
    // One interaction less in the counts.
  }
}

void ClientDiagnostics::recordInteraction(const json::Json& properties) {
  try {
    DiagnosticsState& s = diagnosticsState();
    const std::int64_t now = wallMs();
    // The hour window counts only what the second window let through.
    if (s.interactionRate.take(now) && s.interactionHour.take(now)) {
      recordEvent("ui_interaction", properties);
    } else {
      countInteraction(textField(properties, "kind"), textField(properties, "action"));
    }
  } catch (...) {
    // As above.
  }
}

void ClientDiagnostics::flushInteractionCounts() {
  try {
    auto& counts = diagnosticsState().interactionCounts;
    if (counts.empty()) return;
    const auto pending = std::move(counts);
    counts.clear();
    const std::string screenName = text(currentScreen(), 120);
    for (const auto& [key, count] : pending) {
      const std::size_t nul = key.find('\0');
      recordEvent("ui_interaction", json::Json{{"screen", screenName},
                                               {"kind", key.substr(0, nul)},
                                               {"action", nul == std::string::npos ? std::string() : key.substr(nul + 1)},
                                               {"aggregated", true},
                                               {"occurrence_count", count}});
    }
  } catch (...) {
    // The counts are gone; nothing reaches the caller.
  }
}

}  // namespace korvel::app
