#pragma once

#include <string_view>

namespace korvel::core::lifecycle {

// An operation id as the app makes it: exactly 32 characters of "0" to "9" and "a" to "f".
bool validOwnedID(std::string_view id);

}  // namespace korvel::core::lifecycle
