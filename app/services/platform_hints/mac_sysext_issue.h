#pragma once

// MacSysextIssue: the system-extension problems a connect failure text can name, and
// macSysextIssueOf, which recognises them. Only another platform's tunnel produces such
// texts (they all contain "SYSTEM_EXTENSION_"); nothing on this one does (runner, tunnel
// core and engine drivers alike), so here the answer is always none and no steps or
// settings links for such a problem exist.
//
//   if (std::optional<MacSysextIssue> issue = macSysextIssueOf(result.detail)) ...

#include <optional>
#include <string_view>

namespace korvel::app {

enum class MacSysextIssue { approval, blocked, failed, location, rebootRequired };

// The first matching rule wins: no "SYSTEM_EXTENSION_" is none; "SYSTEM_EXTENSION_APP_LOCATION",
// or "SYSTEM_EXTENSION_ERROR" with "/Applications", is location; "SYSTEM_EXTENSION_REBOOT_REQUIRED"
// or "available after the Mac restarts" is rebootRequired; "SYSTEM_EXTENSION_DENIED" blocked;
// "SYSTEM_EXTENSION_APPROVAL_REQUIRED" approval; "SYSTEM_EXTENSION_ERROR" failed; else none.
// None reads as the empty text.
std::optional<MacSysextIssue> macSysextIssueOf(std::optional<std::string_view> failure);

}  // namespace korvel::app
