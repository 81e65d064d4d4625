#pragma once

// Where the protected configuration files lie: each in a folder of its own under the
// product's folder "KorvelVPN" in the machine-wide application data folder (ProgramData).
//
//   WireGuardConfigPath("C:\\ProgramData") == "C:\\ProgramData\\KorvelVPN\\WireGuard\\KorvelVPN.conf"
//   WireGuardConfigPath("") == ""          // the folder could not be resolved
//
// An empty result makes the storage functions fail with their "cannot resolve" message.

#include <string>
#include <string_view>

namespace korvel::runner {

std::string WireGuardConfigPath(std::string_view commonAppData);
std::string AwgConfigPath(std::string_view commonAppData);
std::string XrayConfigPath(std::string_view commonAppData);
std::string OpenVpnConfigPath(std::string_view commonAppData);

// The twin a configuration is written to before it is moved into place.
std::string TemporaryConfigPath(std::string_view configPath);

// Written by earlier versions into a folder anyone could write; only ever deleted.
inline constexpr std::string_view kLegacyTempFolder = "C:\\Temp";
inline constexpr std::string_view kLegacyTempConfig = "C:\\Temp\\KorvelVPN.conf";

}  // namespace korvel::runner
