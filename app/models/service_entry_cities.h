#pragma once

// The entry cities of a service reached through a paired entry server: which cities exist,
// which may be chosen now, which is in use, and how long until the city may change again.
// Read leniently from the "data" object of the entry-cities answer; nothing fails.
//
//   ServiceEntryCitiesState state = ServiceEntryCitiesState::fromJson(data);
//   if (state.isCityAvailable("led")) offer("led", tr(entryCityLabelKey("led")));

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json/json.h"

namespace korvel::app {

struct EntryCityOption {
  // Trimmed and lower-cased ("mow", "led", "ovb", "kaz").
  std::string code;
  // False only for the JSON boolean false.
  bool available = true;
  std::optional<long long> readyCount;

  static EntryCityOption fromJson(const json::Json& value);
  // {"code", "available"} and "ready_count" when known.
  json::Json toJson() const;
  bool operator==(const EntryCityOption&) const = default;
};

struct ServiceEntryCitiesState {
  bool paired = false;
  std::string entryServiceId;
  std::string exitServiceId;
  std::string currentCity;
  // "auto" or a city code.
  std::string selectedMode = "auto";
  long long cooldownRemainingSeconds = 0;
  std::vector<EntryCityOption> cities;

  static ServiceEntryCitiesState fromJson(const json::Json& value);
  // "auto", the city in use or chosen, any city without a list, a city the list does not
  // name: true; otherwise the listed city's availability.
  bool isCityAvailable(std::string_view code) const;
};

// The translation key of a city's label ("entry_city_auto" for codes it does not know).
std::string entryCityLabelKey(std::string_view code);

}  // namespace korvel::app
