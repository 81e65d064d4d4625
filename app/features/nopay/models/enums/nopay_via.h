#pragma once

// NopayVia: how a base address of the test-drive API was found; sent as the header
// "X-Nopay-Api-Via", in the start body's "api_via" and in the base race's attempts.

#include <string>
#include <string_view>

namespace korvel::app {

enum class NopayVia { primary, fallback, mirror, door };

// "primary", "fallback", "mirror", "door".
std::string_view wireName(NopayVia value);
// "NopayVia.door".
std::string toString(NopayVia value);

}  // namespace korvel::app
