#include "app/services/api/zel_local_failure_code.h"

#include "app/services/call_results/platform_permission_code.h"
#include "lib/text/trim.h"

namespace korvel::app {

std::optional<std::string> zelLocalFailureCode(std::string_view detail) {
  static constexpr std::string_view kCodes[] = {
      PlatformPermissionCode::kSystemExtensionAppLocation,
      PlatformPermissionCode::kSystemExtensionApprovalRequired,
      PlatformPermissionCode::kSystemExtensionError,
      PlatformPermissionCode::kVpnPermissionDenied,
      "DRAXO_NATIVE_UNAVAILABLE",
      "DRAXO_START_DECLINED",
      "DRAXO_DEVICE_KEY_UNAVAILABLE"};
  const std::string_view text = text::trim(detail);
  for (std::string_view code : kCodes) {
    if (text == code || (text.starts_with(code) && text.size() > code.size() && text[code.size()] == ':')) {
      return std::string(code);
    }
  }
  return std::nullopt;
}

}  // namespace korvel::app
