#pragma once

// PlatformPermissionCode: the failure codes with which a desktop platform's own VPN
// permission prompt and system-extension approval refuse a connect. No layer of this
// platform emits them (its tunnel needs neither); the readers that must still recognise them
// when a platform layer does (the trouble-shooter's trigger, the assistant's local failure
// code, the cached start's terminal failures) take their text from here, so each is spelled
// once.

#include <string_view>

namespace korvel::app {

class PlatformPermissionCode {
 public:
  static constexpr std::string_view kVpnPermissionDenied = "VPN_PERMISSION_DENIED";
  // Every system-extension code begins with this.
  static constexpr std::string_view kSystemExtensionPrefix = "SYSTEM_EXTENSION_";
  static constexpr std::string_view kSystemExtensionAppLocation = "SYSTEM_EXTENSION_APP_LOCATION";
  static constexpr std::string_view kSystemExtensionApprovalRequired = "SYSTEM_EXTENSION_APPROVAL_REQUIRED";
  static constexpr std::string_view kSystemExtensionError = "SYSTEM_EXTENSION_ERROR";
};

static_assert(PlatformPermissionCode::kSystemExtensionAppLocation.starts_with(
    PlatformPermissionCode::kSystemExtensionPrefix));
static_assert(PlatformPermissionCode::kSystemExtensionApprovalRequired.starts_with(
    PlatformPermissionCode::kSystemExtensionPrefix));
static_assert(PlatformPermissionCode::kSystemExtensionError.starts_with(
    PlatformPermissionCode::kSystemExtensionPrefix));

}  // namespace korvel::app
