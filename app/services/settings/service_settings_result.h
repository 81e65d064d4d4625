#pragma once

// ServiceSettingsResult: what a screen that changes a service hands back, strongest first:
// the service must be rebuilt (the tunnel stops), its location changed, its IP family
// changed, or nothing of these.
//
//   ServiceSettingsResult merged = mergeServiceSettingsResult(std::nullopt, serviceSettingsResultOf(popped));

#include <any>
#include <optional>

namespace korvel::app {

enum class ServiceSettingsChange { ipFamilyChanged, locationChanged, rebuild };

// None: no change of these kinds.
using ServiceSettingsResult = std::optional<ServiceSettingsChange>;

// The stronger of the two (rebuild over location over IP family); none when neither is one.
ServiceSettingsResult mergeServiceSettingsResult(ServiceSettingsResult soFar, ServiceSettingsResult next);

// A screen's pop value: true is a rebuild, "location_changed" and "ip_family_changed" their
// kinds, anything else none.
ServiceSettingsResult serviceSettingsResultOf(const std::any& popped);

}  // namespace korvel::app
