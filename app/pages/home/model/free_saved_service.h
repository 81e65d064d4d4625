#pragma once

// The saved free service: the entry the home list shows for the account's free tier, built
// from the free tier's configuration and its exit location.
//
//   FreeConfigReading config = readFreeConfig(configData);
//   if (config.exitCityId) json::Json entry = savedFreeServiceJson(*config.exitCityId, locations, limits);

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/free_tier/free_vpn_capabilities.h"
#include "app/models/free_tier/free_vpn_location.h"
#include "lib/json/json.h"

namespace korvel::app {

inline constexpr const char* kSavedFreeServiceId = "free:saved";
// The translation key of a free service's name where its record names no place.
inline constexpr const char* kFreeServiceLabelKey = "free_service_label";

struct FreeConfigReading {
  // "domestic_country_code" when it is two capital letters.
  std::optional<std::string> domesticCountryCode;
  // The last of "city_ids" when the configuration can build a service: one or two distinct
  // integers above 0 and a valid domestic code.
  std::optional<std::int64_t> exitCityId;
};

FreeConfigReading readFreeConfig(const json::Json& data);

// The service's record as the services list would give it (read with ActiveService::fromJson).
// Its place comes from the exit city's label ("Germany · Berlin"); a label that is only the
// server's code ("ams-1") names no place a person reads, so the exit's country code gives the
// country's name instead, in Russian and in English. The record holds no translated text:
// when nothing names a place its location and country names are empty, and the views draw
// kFreeServiceLabelKey in the language of the moment.
json::Json savedFreeServiceJson(std::int64_t exitCityId, const std::vector<FreeVpnLocation>& locations,
                                const std::optional<FreeVpnLimits>& limits);

}  // namespace korvel::app
