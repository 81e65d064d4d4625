#pragma once

// The methods the app serves on its control channel, as korvel_control --help lists them.
// The app dispatches on the method names themselves and keeps no list of them a client
// could include, so this table is the client's; the end-to-end test asks the app for each
// name and fails when the app no longer knows one.

#include <span>
#include <string_view>

namespace korvel::testing {

struct ControlMethod {
  std::string_view name;
  // The params it takes, as korvel_control writes them; empty when none.
  std::string_view params;
  std::string_view answer;
};

std::span<const ControlMethod> controlMethods();

}  // namespace korvel::testing
