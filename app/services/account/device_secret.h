#pragma once

// A new device secret for a device link or a login approval: 32 bytes from the secure
// random source as base64url without "=" padding (43 characters). The waiting device keeps
// it and proves with it that the poll comes from the device that started the link.

#include <string>

namespace korvel::app {

std::string newDeviceSecret();

}  // namespace korvel::app
