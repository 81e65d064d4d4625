/*
 * Signs JSON payloads with one Ed25519 key derived from a seed at construction. The payload is
 * serialised once, and that same text is both signed behind the context and sent in base64, so a
 * verifier checks the decoded bytes and need not rebuild the JSON.
 */
#include "testing/backend/core/draxo_profile_signer.h"

#include "lib/crypto/base64.h"
#include "testing/backend/core/backend_error.h"
#include "testing/backend/core/json_input.h"

namespace korvel::testing::backend {

namespace {

crypto::Ed25519KeyPair keyOf(const std::string& seed) {
  // Runs in the constructor's initialiser list, so a seed of the wrong length leaves no signer
  // behind.
  if (seed.size() != crypto::kEd25519SeedSize) throw BackendError("the Draxo profile seed must have 32 bytes");
  return crypto::Ed25519KeyPair::fromSeed(crypto::asBytes(seed));
}

}  // namespace

DraxoProfileSigner::DraxoProfileSigner(std::string keyId, const std::string& seed, std::string context)
    : _keyId(std::move(keyId)), _key(keyOf(seed)), _context(std::move(context)) {}

json::Json DraxoProfileSigner::envelope(const json::Json& payload) const {
  const std::string payloadText = compactJson(payload);
  // Context and payload are joined with no separator, so a verifier must prepend exactly the same
  // context text.
  const std::string signed_ = _context + payloadText;
  return json::Json{{"schema_version", 1},
                    {"key_id", _keyId},
                    {"payload", crypto::base64Encode(crypto::asBytes(payloadText))},
                    {"signature", crypto::base64Encode(_key.sign(crypto::asBytes(signed_)))}};
}

std::string DraxoProfileSigner::publicKeyBase64() const { return crypto::base64Encode(_key.publicKey()); }

std::string DraxoProfileSigner::trustRoots() const { return compactJson(json::Json{{_keyId, publicKeyBase64()}}); }

}  // namespace korvel::testing::backend
