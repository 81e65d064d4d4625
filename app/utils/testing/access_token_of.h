#pragma once

// An access token (header.claims.signature) whose owner claim ("client_id") is `owner`,
// for tests that sign in by setting MyAPI::accessToken or adopting tokens; with `validFor`,
// it also carries an expiry ("exp") that far from now on the machine's clock.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "lib/crypto/base64.h"
#include "lib/json/json.h"

namespace korvel::app::testing {

inline std::string accessTokenOf(const std::string& owner, std::optional<std::chrono::seconds> validFor = std::nullopt) {
  json::Json claims{{"client_id", owner}};
  if (validFor) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    claims["exp"] = std::chrono::duration_cast<std::chrono::seconds>(now + *validFor).count();
  }
  const std::string text = claims.dump();
  return "h." +
         crypto::base64Encode(crypto::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                              crypto::Base64Alphabet::Url, crypto::Base64Padding::Without) +
         ".s";
}

}  // namespace korvel::app::testing
