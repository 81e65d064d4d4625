#pragma once

// NopayDoorPinLookup: the door pins as the transport reads them: a host (lower case) to the
// base64 SHA-256 of the public key its certificate must carry, or none for a host without a
// pin. Read at every request, so a changed door list applies to the next one.

#include <functional>
#include <optional>
#include <string>

namespace korvel::app {

using NopayDoorPinLookup = std::function<std::optional<std::string>(const std::string& host)>;

}  // namespace korvel::app
