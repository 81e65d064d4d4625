#pragma once

// The "refresh_token" cookie of an answer's Set-Cookie headers (any letter case of the
// header name; each header may hold several ";"-separated parts); none when absent or empty.

#include <optional>
#include <string>

#include "platform/toolkit/http/headers.h"

namespace korvel::app {

std::optional<std::string> refreshTokenCookie(const toolkit::http::Headers& headers);

}  // namespace korvel::app
