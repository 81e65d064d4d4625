#pragma once

// The location split configuration kept on this device for an account that keeps its split
// per device only ("split_tunnel_local_location_config", under the account's key first, then
// the plain key).
//
//   if (isSplitTunnelPerDeviceOnly(*prefs, owner)) local = readLocalLocationSplitConfig(*prefs, owner);

#include <optional>
#include <string>

#include "app/services/preferences/preferences.h"
#include "app/services/split_exits/split_exits.h"

namespace korvel::app {

inline constexpr const char* kLocalLocationSplitConfigKey = "split_tunnel_local_location_config";
// Stored by this app; far larger than any configuration it writes.
inline constexpr std::size_t kLocalLocationSplitConfigBytes = 512 * 1024;

// The text under kLocalLocationSplitConfigKey + ":" + owner, else under the plain key, read as
// a configuration; none when absent, empty, too large or unreadable.
std::optional<LocationSplitConfig> readLocalLocationSplitConfig(const Preferences& prefs, const std::string& owner);

}  // namespace korvel::app
