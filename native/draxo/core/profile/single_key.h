#pragma once

#include <string_view>

#include "lib/runtime/result.h"
#include "lib/ssh/public_key.h"

namespace korvel::core::draxo {

// One public key as a profile gives it: a single authorized-key line, "keytype base64" and
// an optional comment, with no options before the key type and nothing after the line but
// spaces, tabs, carriage returns and line feeds. Any other text fails with PolicyDenied.
runtime::Result<ssh::PublicKey> parseSingleKey(std::string_view text);

}  // namespace korvel::core::draxo
