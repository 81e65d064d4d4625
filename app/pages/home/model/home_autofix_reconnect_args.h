#pragma once

// The named arguments of the trouble-shooter's reconnect of the home page.

#include <functional>
#include <optional>
#include <string>

#include "app/models/autofix/autofix_solution.h"

namespace korvel::app {

struct HomeAutofixReconnectArgs {
  // A protocol backend name to connect with; none: the page's protocol.
  std::optional<std::string> protocol;
  // Whether the asker still wants this reconnect; none counts as yes.
  std::function<bool()> wanted;
  // Told why the flow stopped without a verdict.
  std::function<void(const std::string&)> onUnknown;
  // Adopt the controller's present revision before starting.
  bool resyncFirst = false;
  // The solution the reconnect is for (a split solution connects through its entry); none:
  // the owner's service as it is.
  std::optional<AutofixSolution> solution;
};

}  // namespace korvel::app
