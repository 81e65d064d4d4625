#pragma once

// storedText: a text preference as a pending value: none when it is absent, empty, or the
// preferences cannot be read.
//
//   std::optional<std::string> code = co_await storedText("gift_pending_code");

#include <optional>
#include <string>
#include <string_view>

#include "platform/toolkit/async/task.h"

namespace korvel::app {

toolkit::async::Task<std::optional<std::string>> storedText(std::string key);

}  // namespace korvel::app
