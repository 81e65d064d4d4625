#pragma once

// The signed envelope of the domain configuration: {"algorithm": "ed25519", "key_id",
// "payload": Base64 of the payload's UTF-8 JSON, "signature": Base64 of the Ed25519
// signature over exactly the decoded payload bytes (no context text)}.

#include <optional>
#include <string_view>

#include "app/services/domain_config/domain_config_document.h"
#include "app/services/domain_config/domain_config_settings.h"
#include "lib/json/json.h"

namespace korvel::app {

// The envelope in a reply text: the "data" object of the backend's usual reply, else the
// object itself when it has both "payload" and "signature"; none for anything else.
std::optional<json::Json> envelopeFromReply(std::string_view text);

// The document an envelope carries when its signature checks out with the key its key id
// names in `keys`; none on any failure.
std::optional<DomainConfigDocument> verifyEnvelope(const json::Json& envelope, const DomainConfigKeys& keys);

}  // namespace korvel::app
