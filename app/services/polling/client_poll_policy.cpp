#include "app/services/polling/client_poll_policy.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "lib/json/writer.h"

namespace korvel::app {

using json::Json;
using toolkit::async::Task;

namespace {

// Only the keys the server sent.
std::map<std::string, std::int64_t>& serverValues() {
  static auto* values = new std::map<std::string, std::int64_t>();
  return *values;
}

Task<> store(std::string text) {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    co_await prefs->setString(std::string(ClientPollPolicy::kPreferenceKey), std::move(text));
  } catch (...) {
  }
}

}  // namespace

const std::vector<ClientPollPolicy::Entry>& ClientPollPolicy::table() {
  static const std::vector<Entry> kTable = {
      {"services_poll_s", 300, 60, 3600},      {"services_poll_inactive_s", 600, 120, 7200},
      {"tunnel_check_s", 120, 60, 1800},       {"tunnel_check_jitter_s", 60, 0, 600},
      {"jitter_pct", 20, 0, 50},               {"events_batch_s", 60, 15, 600},
      {"events_batch_max", 20, 5, 50},         {"revision_after_start_s", 600, 60, 86400},
      {"health_race_backoff_s", 60, 15, 3600},
  };
  return kTable;
}

std::int64_t ClientPollPolicy::value(std::string_view key) {
  for (const Entry& entry : table()) {
    if (entry.key != key) continue;
    const auto& values = serverValues();
    auto it = values.find(std::string(key));
    if (it == values.end()) return entry.defaultValue;
    return std::clamp(it->second, entry.minimum, entry.maximum);
  }
  throw std::invalid_argument("ClientPollPolicy: unknown key " + std::string(key));
}

std::map<std::string, std::int64_t> ClientPollPolicy::parse(const Json& value) {
  std::map<std::string, std::int64_t> out;
  if (!value.is_object()) return out;
  for (const Entry& entry : table()) {
    auto it = value.find(std::string(entry.key));
    if (it == value.end()) continue;
    if (it->is_number_unsigned()) {
      const auto n = it->get<std::uint64_t>();
      out[std::string(entry.key)] =
          n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? std::numeric_limits<std::int64_t>::max()
                                                                                   : static_cast<std::int64_t>(n);
    } else if (it->is_number_integer()) {
      out[std::string(entry.key)] = it->get<std::int64_t>();
    } else if (it->is_number_float()) {
      const double d = it->get<double>();
      // Far beyond every bound either way; saturating keeps the clamp meaningful.
      if (std::isfinite(d)) out[std::string(entry.key)] = d >= 9.0e18 ? std::numeric_limits<std::int64_t>::max()
                                                          : d <= -9.0e18 ? std::numeric_limits<std::int64_t>::min()
                                                                         : std::llround(d);
    }
  }
  return out;
}

void ClientPollPolicy::applyServerValue(const std::optional<Json>& member) {
  serverValues() = member && member->is_object() ? parse(*member) : std::map<std::string, std::int64_t>{};
  Json stored = Json::object();
  for (const Entry& entry : table()) {
    auto it = serverValues().find(std::string(entry.key));
    if (it != serverValues().end()) stored[std::string(entry.key)] = it->second;
  }
  store(*json::writeCompact(stored, json::Utf8Policy::ReplaceInvalid)).ignore();
}

Task<> ClientPollPolicy::restore() {
  try {
    std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
    const std::optional<std::string> text = prefs->getString(kPreferenceKey);
    if (text) {
      json::Result<Json> parsed = json::parse(*text);
      if (parsed) serverValues() = parse(*parsed);
    }
  } catch (...) {
  }
}

}  // namespace korvel::app
