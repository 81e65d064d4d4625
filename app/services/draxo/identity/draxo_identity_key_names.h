#pragma once

// The secure-storage names of Draxo device keys.
//
//   draxoIdentityKeyName("12345", std::nullopt)  == "korvel.draxo.device.ed25519.v2.12345"
//   draxoIdentityKeyName("a b", std::nullopt)    == "korvel.draxo.device.ed25519.v2h." + 32 hex
//   draxoIdentityKeyName("12345", scope)         == "korvel.draxo.corporate.ed25519.v1.12345." + scope
//
// An owner (trimmed) of 1 to 64 letters, digits, "_" or "-" names its key directly. Any other
// owner gets a name of its own from the first 16 bytes of the SHA-256 of the trimmed owner,
// under a prefix no direct name can have (a direct name never holds the "v2h." part), so two
// accounts never share a key. A company scope must be 64 lower-case hexadecimal digits, else
// DraxoIdentityFormatException("Invalid corporate identity scope").

#include <optional>
#include <string>

#include "platform/toolkit/async/exceptions.h"

namespace korvel::app {

inline constexpr const char* kDraxoAccountKeyPrefix = "korvel.draxo.device.ed25519.v2.";
inline constexpr const char* kDraxoHashedAccountKeyPrefix = "korvel.draxo.device.ed25519.v2h.";
inline constexpr const char* kDraxoCorporateKeyPrefix = "korvel.draxo.corporate.ed25519.v1.";
// The one key of the device from before keys were per account.
inline constexpr const char* kDraxoLegacyKeyName = "korvel.draxo.device.ed25519.v1";

// A stored key or its name is malformed.
class DraxoIdentityFormatException : public toolkit::async::AppException {
 public:
  explicit DraxoIdentityFormatException(std::string message)
      : AppException("FormatException", std::move(message)) {}
};

std::string draxoIdentityKeyName(const std::string& owner, const std::optional<std::string>& corporateScope);

}  // namespace korvel::app
