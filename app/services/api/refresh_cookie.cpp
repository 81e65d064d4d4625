#include "app/services/api/refresh_cookie.h"

#include <string_view>

#include "lib/text/trim.h"

namespace korvel::app {

std::optional<std::string> refreshTokenCookie(const toolkit::http::Headers& headers) {
  static constexpr std::string_view kName = "refresh_token=";
  for (const std::string& value : headers.values("set-cookie")) {
    std::string_view rest = value;
    while (true) {
      const auto cut = rest.find(';');
      const std::string cookie(text::trim(rest.substr(0, cut)));
      if (cookie.rfind(kName, 0) == 0 && cookie.size() > kName.size()) return cookie.substr(kName.size());
      if (cut == std::string_view::npos) break;
      rest.remove_prefix(cut + 1);
    }
  }
  return std::nullopt;
}

}  // namespace korvel::app
