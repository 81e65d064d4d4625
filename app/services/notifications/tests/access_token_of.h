#pragma once

// An access token (header.claims.signature) whose owner claim ("client_id") is `owner`,
// for tests that sign in by setting MyAPI::accessToken.

#include <cstdint>
#include <string>

#include "lib/crypto/base64.h"
#include "lib/json/json.h"

namespace korvel::app::testing {

inline std::string accessTokenOf(const std::string& owner) {
  const std::string claims = json::Json{{"client_id", owner}}.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(claims.data()), claims.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

}  // namespace korvel::app::testing
