#pragma once

// The filter engine's checks of a filter before it is added, as every engine of the port
// makes them: a display name, a weight of 0 to 15, and per condition the match type its
// field takes and a value of the type its field (and, for addresses, its layer's IP
// version) takes. Answers 0 or the engine's FWP_E_* code.
//
//   checkWfpFilter(WfpFilter{.displayName = "", ...});   // code(Win32Error::fwpNullDisplayName)

#include <cstdint>

#include "platform/win/wfp/wfp_filter.h"

namespace korvel::platform::win {

std::uint32_t checkWfpFilter(const WfpFilter& filter);

// Whether an address mask in host order is a run of ones followed by zeros.
bool contiguousWfpMask(std::uint32_t mask);

}  // namespace korvel::platform::win
