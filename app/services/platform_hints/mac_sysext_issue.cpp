#include "app/services/platform_hints/mac_sysext_issue.h"

namespace korvel::app {

std::optional<MacSysextIssue> macSysextIssueOf(std::optional<std::string_view> failure) {
  const std::string_view text = failure.value_or(std::string_view());
  const auto has = [text](std::string_view part) { return text.find(part) != std::string_view::npos; };
  if (!has("SYSTEM_EXTENSION_")) return std::nullopt;
  if (has("SYSTEM_EXTENSION_APP_LOCATION")) return MacSysextIssue::location;
  if (has("SYSTEM_EXTENSION_ERROR") && has("/Applications")) return MacSysextIssue::location;
  if (has("SYSTEM_EXTENSION_REBOOT_REQUIRED") || has("available after the Mac restarts")) {
    return MacSysextIssue::rebootRequired;
  }
  if (has("SYSTEM_EXTENSION_DENIED")) return MacSysextIssue::blocked;
  if (has("SYSTEM_EXTENSION_APPROVAL_REQUIRED")) return MacSysextIssue::approval;
  if (has("SYSTEM_EXTENSION_ERROR")) return MacSysextIssue::failed;
  return std::nullopt;
}

}  // namespace korvel::app
