#pragma once

// DraxoProfileSigner: signs Draxo profile envelopes as the backend issues them:
// {"schema_version": 1, "key_id", "payload": base64 of the payload's JSON text,
//  "signature": base64 of the Ed25519 signature over the context text and those bytes}.
//
//   DraxoProfileSigner signer(settings.draxoProfileKeyId, settings.draxoProfileSeed,
//                             settings.draxoProfileContext);
//   json::Json envelope = signer.envelope(payload);
//   signer.trustRoots();   // {"draxo-test-1": "<base64 public key>"}, what a client trusts

#include <string>

#include "lib/crypto/ed25519.h"
#include "lib/json/json.h"

namespace korvel::testing::backend {

class DraxoProfileSigner {
 public:
  // Throws BackendError unless the seed has 32 bytes.
  DraxoProfileSigner(std::string keyId, const std::string& seed, std::string context);

  json::Json envelope(const json::Json& payload) const;
  const std::string& keyId() const { return _keyId; }
  // The standard base64 of the 32-byte public key.
  std::string publicKeyBase64() const;
  // The trust roots text that names this key.
  std::string trustRoots() const;

 private:
  std::string _keyId;
  crypto::Ed25519KeyPair _key;
  std::string _context;
};

}  // namespace korvel::testing::backend
