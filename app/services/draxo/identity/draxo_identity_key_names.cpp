/*
 * Maps an owner, and optionally a company scope, to one storage name, using the owner itself where
 * its characters allow it and a hash otherwise.
 */
#include "app/services/draxo/identity/draxo_identity_key_names.h"

#include <string_view>

#include "lib/crypto/hex.h"
#include "lib/crypto/sha256.h"
#include "lib/text/trim.h"

namespace korvel::app {

namespace {

constexpr std::size_t kMaxDirectOwner = 64;
constexpr std::size_t kHashedOwnerDigits = 32;
constexpr std::size_t kScopeDigits = 64;

// Compares explicit ASCII ranges, so the result does not depend on the locale and any non-ASCII
// byte sends the owner to the hashed form.
bool isDirectOwner(std::string_view owner) {
  if (owner.empty() || owner.size() > kMaxDirectOwner) return false;
  for (const char c : owner) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::string draxoIdentityKeyName(const std::string& owner, const std::optional<std::string>& corporateScope) {
  if (corporateScope) {
    if (!crypto::isLowerHex(*corporateScope, kScopeDigits)) {
      throw DraxoIdentityFormatException("Invalid corporate identity scope");
    }
    return std::string(kDraxoCorporateKeyPrefix) + owner + "." + *corporateScope;
  }
  // Trimming comes before both the test and the hash, so " 12345 " and "12345" name the same key.
  const std::string_view trimmed = text::trim(owner);
  if (isDirectOwner(trimmed)) return std::string(kDraxoAccountKeyPrefix) + std::string(trimmed);
  return std::string(kDraxoHashedAccountKeyPrefix) + crypto::sha256Hex(crypto::asBytes(trimmed)).substr(0, kHashedOwnerDigits);
}

}  // namespace korvel::app
