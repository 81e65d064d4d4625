#include "platform/win/errors/win32_error.h"

namespace korvel::platform::win {

std::string WindowsErrorText(std::uint32_t code) { return "windows error " + std::to_string(code); }

}  // namespace korvel::platform::win
