#pragma once

// NopayBusy: what the test drive's controller is doing, as the screens show it.

#include <string_view>

namespace korvel::app {

enum class NopayBusy { none, picking, starting, stopping };

// "none", "picking", "starting", "stopping".
std::string_view nameOf(NopayBusy busy);

}  // namespace korvel::app
