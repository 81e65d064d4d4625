#pragma once

// The "refresh_token" cookie of an answer's Set-Cookie headers (any letter case of the
// header name; each header may hold several ";"-separated parts); none when absent or empty.
// And the bound on a refresh token an answer may carry.

#include <cstddef>
#include <optional>
#include <string>

#include "platform/toolkit/http/headers.h"

namespace korvel::app {

std::optional<std::string> refreshTokenCookie(const toolkit::http::Headers& headers);

// A refresh token longer than this, from an answer's body or its Set-Cookie headers, makes
// the answer malformed: it is never stored (it would be sent back in every later refresh).
inline constexpr std::size_t kMaxRefreshTokenBytes = 4096;
inline bool refreshTokenTooLong(const std::optional<std::string>& token) {
  return token && token->size() > kMaxRefreshTokenBytes;
}

}  // namespace korvel::app
