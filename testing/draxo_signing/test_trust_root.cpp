/*
 * Implements a signing key for tests together with the trust roots that accept it. Both factories
 * end in the private constructor, and sign, trust and trustRootsText all use the one key pair held
 * there, so a document signed here matches the roots given out here.
 */
#include "testing/draxo_signing/test_trust_root.h"

#include "lib/crypto/base64.h"
#include "lib/json/json.h"
#include "lib/json/writer.h"

namespace korvel::testing::draxo_signing {

TestTrustRoot TestTrustRoot::generate(std::string keyId) {
  return TestTrustRoot(std::move(keyId), crypto::Ed25519KeyPair::generate());
}

runtime::Result<TestTrustRoot> TestTrustRoot::fromSeed(std::string keyId, crypto::ByteView seed) {
  if (seed.size() != crypto::kEd25519SeedSize) {
    return runtime::Error::make(runtime::ErrorKind::invalidArgument, "a signing seed must have 32 bytes");
  }
  return TestTrustRoot(std::move(keyId), crypto::Ed25519KeyPair::fromSeed(seed));
}

crypto::Ed25519Signature TestTrustRoot::sign(std::string_view context, crypto::ByteView document) const {
  // The context goes in front of the document without a separator, so a verifier has to join the
  // same two parts in the same order.
  return _key.sign(crypto::concat({crypto::asBytes(context), document}));
}

core::draxo::TrustRoots TestTrustRoot::trust() const {
  return {{_keyId, crypto::Bytes(publicKey().begin(), publicKey().end())}};
}

std::string TestTrustRoot::trustRootsText() const {
  return json::writeCompact(json::Json{{_keyId, crypto::base64Encode(publicKey())}}, json::Utf8Policy::ReplaceInvalid)
      .value();
}

}  // namespace korvel::testing::draxo_signing
