#pragma once

// The tones of the port screens, one colour per meaning, and the severity a notice or banner
// of that tone reports when it is seen.
//
//   PortNotice::create({.icon = AppIcons::block, .tone = PortTone::error, .title = t})
//   ui::Color c = portToneColor(PortTone::accent);      // #8FA9FF

#include <string>

#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

enum class PortTone {
  error,
  warning,
  accent,
  success,
  neutral,
};

toolkit::ui::Color portToneColor(PortTone tone);

// "error" for the error tone, "warning" for the warning tone and, when `accentWarns`, for
// the accent tone too, "info" otherwise. Status banners report accent as "info", notices as
// "warning".
std::string portToneSeverity(PortTone tone, bool accentWarns);

}  // namespace korvel::app
