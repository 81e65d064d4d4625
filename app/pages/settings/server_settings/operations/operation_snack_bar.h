#pragma once

// The transient messages of the server operations: a snack bar whose text is reported as a
// shown notice (presentation "snackbar") while the operation's owner test holds.
//
//   showOperationSnackBar(page, {.text = page.text("quick_redeploy_started_message"),
//                                .reason = "snackbar_message", .severity = "info", .isCurrent = owner});

#include <functional>
#include <optional>
#include <string>

namespace korvel::app {

class ServerSettingsState;

struct OperationSnackBar {
  std::string text;
  std::string reason;
  std::string severity = "info";
  std::optional<std::string> serviceId;
  std::function<bool()> isCurrent;
};

// Nothing once the page is gone or has no snack bar messenger above it.
void showOperationSnackBar(ServerSettingsState& page, OperationSnackBar message);

}  // namespace korvel::app
