#pragma once

// The program's log level. Info by default, so that what the program does routinely (every
// status poll the app makes, every control-pipe chunk) stays out of its output; the
// environment variable KORVEL_LOG_LEVEL names another: "debug", "info", "warning" or
// "error".
//
//   ApplyLogLevel(std::getenv(kLogLevelVariable));   // first thing in main

#include "lib/log/line.h"

namespace korvel::runner {

inline constexpr const char* kLogLevelVariable = "KORVEL_LOG_LEVEL";
inline constexpr log::Level kDefaultLogLevel = log::Level::Info;

// Sets the process's log threshold from the setting (unset or empty: the default). A name
// that is no level keeps the default and says so in one warning line.
void ApplyLogLevel(const char* setting);

}  // namespace korvel::runner
