#include "native/draxo/lifecycle/owned_id.h"

#include "lib/crypto/hex.h"

namespace korvel::core::lifecycle {

bool validOwnedID(std::string_view id) {
  return crypto::isLowerHex(id, 32);
}

}  // namespace korvel::core::lifecycle
