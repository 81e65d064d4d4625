/*
 * Delegates to the crypto library, so each call makes a new id.
 */
#include "app/features/assistant/models/zel_request_id.h"

#include "lib/crypto/uuid.h"

namespace korvel::app {

std::string zelRequestId() { return crypto::uuidV4(); }

}  // namespace korvel::app
