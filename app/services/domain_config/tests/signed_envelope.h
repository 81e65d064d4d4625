#pragma once

// Signed domain configuration envelopes for tests, made with the test key whose public key
// is the build's default (domain_config_settings.h); the local test backend's fixture is
// signed with the same key.

#include <cstdint>
#include <string>

#include "app/services/domain_config/domain_config_settings.h"
#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/json/json.h"
#include "lib/json/writer.h"

namespace korvel::app::testing {

inline const std::string kTestKeyId = "test-key-1";

inline const crypto::Ed25519KeyPair& testSigningKey() {
  static const crypto::Ed25519KeyPair key =
      crypto::Ed25519KeyPair::fromSeed(crypto::asBytes("korvel-domain-config-test-seed01"));
  return key;
}

inline DomainConfigKeys testKeys() {
  return {{kTestKeyId, crypto::base64Encode(testSigningKey().publicKey())}};
}

inline json::Json payloadOf(std::int64_t version, json::Json domains = json::Json::array()) {
  return json::Json{{"schema_version", 1}, {"version", version}, {"kind", "domain_config"}, {"domains", domains}};
}

inline json::Json envelopeOfBytes(const std::string& payloadBytes, const std::string& keyId = kTestKeyId) {
  return json::Json{{"algorithm", "ed25519"},
                    {"key_id", keyId},
                    {"payload", crypto::base64Encode(crypto::asBytes(payloadBytes))},
                    {"signature", crypto::base64Encode(testSigningKey().sign(crypto::asBytes(payloadBytes)))}};
}

inline json::Json envelopeOf(const json::Json& payload) {
  return envelopeOfBytes(json::writeCompact(payload, json::Utf8Policy::RefuseInvalid).value());
}

inline json::Json entry(std::string host, std::string role, std::string status = "active") {
  return json::Json{{"host", host}, {"role", role}, {"status", status}};
}

inline json::Json entry(std::string host, std::string role, std::string status, std::int64_t priority) {
  json::Json e = entry(std::move(host), std::move(role), std::move(status));
  e["priority"] = priority;
  return e;
}

}  // namespace korvel::app::testing
