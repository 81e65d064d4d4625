#pragma once

#include "lib/time/window_meter.h"

namespace korvel::core::draxo {

// Both ends of a session size their windows with the shared meter.
using WindowMeter = time::WindowMeter;

}  // namespace korvel::core::draxo
