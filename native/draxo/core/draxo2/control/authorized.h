#pragma once

#include <cstdint>

#include "lib/crypto/bytes.h"
#include "lib/json/json.h"
#include "lib/runtime/error.h"
#include "lib/runtime/result.h"

namespace korvel::core::draxo2 {

// The node's grant of the session (cAuthorized). The client only checks that it reads.
struct Authorized {
  std::uint32_t PolicyGeneration = 0;
  std::uint32_t LeaseSeconds = 0;
};

runtime::Error decodeJson(const json::Json& document, Authorized& dst);

// The payload of a cAuthorized read strictly; any failure is ErrProtocol.
runtime::Result<Authorized> parseAuthorized(crypto::ByteView payload);

}  // namespace korvel::core::draxo2
