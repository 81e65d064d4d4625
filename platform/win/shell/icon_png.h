#pragma once

// Encoding an icon's pixels (32-bit with alpha) as one complete PNG file.

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/win/shell/shell_port.h"

namespace korvel::platform::win {

// nullopt for an empty or inconsistent image, or when the encoder fails.
std::optional<std::vector<std::uint8_t>> encodeIconAsPng(const IconImage& icon);

}  // namespace korvel::platform::win
