#pragma once

// How the best-location page names and colours a measured location, in every view:
//
//   locationLabel(latency, "de")      // "Deutschland · Frankfurt": country name, " · ", city name
//   latencyText(latency, texts)       // "best_location_ms" with {ms}, or "best_location_no_answer"
//   latencyColour(latency)            // green up to 60 ms, amber to 150 ms, muted blue beyond
//                                     // and for no answer
//
// The country name is the catalogue's name for the language with the built-in country names
// behind it (the country's flag code), else the country id; the city name is the package's
// city name for the language, else its location text, else empty.

#include <string>

#include "app/features/best_location/controller/location_latency.h"
#include "app/models/vpn_package_model.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

inline constexpr toolkit::ui::Color kLatencyGreen{0xFF4CD08A};
inline constexpr toolkit::ui::Color kLatencyAmber{0xFFE6B84D};
inline constexpr toolkit::ui::Color kLatencyMutedBlue{0xFF789BDD};

std::string countryNameOf(const VpnCountry& country, const std::string& language);
std::string cityNameOf(const VpnPackage& package, const std::string& language);
std::string locationLabel(const LocationLatency& location, const std::string& language);

// Whether the location answered (has a latency).
inline bool answered(const LocationLatency& location) { return location.rtt.has_value(); }

std::string latencyText(const LocationLatency& location, const toolkit::l10n::Localizations& texts);
toolkit::ui::Color latencyColour(const LocationLatency& location);

}  // namespace korvel::app
