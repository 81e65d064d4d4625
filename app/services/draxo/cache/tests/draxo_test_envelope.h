#pragma once

// Envelopes of the signed-profile shape for the cache's tests. The cache never verifies a
// signature, so the signature here is 64 zero bytes.

#include <ostream>
#include <string>

#include "app/services/draxo/cache/draxo_cached_profile.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/bytes.h"
#include "lib/json/json.h"
#include "lib/time/clock.h"
#include "lib/time/iso8601.h"

namespace korvel::app::testing {

inline json::Json draxoTestPayload(time::WallTime expiresAt, const std::string& keyId = "key-1") {
  return json::Json{
      {"device_id", "dev-1"},
      {"expires_at", time::formatIso8601(expiresAt)},
      {"credential", {{"key_id", keyId}}},
      {"endpoint",
       {{"host", "node.test"}, {"ipv6", "fd00::1"}, {"host_key", "ssh-ed25519 AAAAbody comment"}, {"port", 2222}}},
      {"routing_sha256", "abc123"},
  };
}

inline std::string draxoTestEnvelope(const json::Json& payload, json::Json extra = json::Json::object()) {
  const std::string text = payload.dump();
  json::Json envelope = {
      {"schema_version", 1},
      {"key_id", "root-1"},
      {"payload", crypto::base64Encode(crypto::asBytes(text))},
      {"signature", crypto::base64Encode(crypto::Bytes(64, 0))},
  };
  for (const auto& [k, v] : extra.items()) envelope[k] = v;
  return envelope.dump();
}

}  // namespace korvel::app::testing

namespace korvel::app {
// Readable failures: the record's file form.
inline void PrintTo(const DraxoCachedProfile& p, std::ostream* out) { *out << p.toJson().dump(); }
}  // namespace korvel::app
