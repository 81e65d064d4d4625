#include "windows/vpn_bridge/protected/win32_error_text.h"

#include "lib/text/trim.h"
#include "platform/win/errors/win32_error.h"

namespace korvel::runner {

std::string Win32ErrorText(std::uint32_t code) {
  if (auto message = platform::win::SystemMessage(code)) {
    const std::string_view trimmed = text::trimEnd(*message);
    if (!trimmed.empty()) {
      return std::string(trimmed) + " (" + std::to_string(code) + ")";
    }
  }
  return "Win32 error " + std::to_string(code);
}

}  // namespace korvel::runner
