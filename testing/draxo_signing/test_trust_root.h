#pragma once

// TestTrustRoot: a signing key for test documents and the trust roots that name it. The
// key is made for each test (generate) or comes from a seed the caller gives as a setting
// (fromSeed, for golden bytes and for scripts); no key is built in.
//
//   auto root = TestTrustRoot::generate("draxo-test-1");
//   auto profile = VerifyProfile(envelopeBytes, root.trust(), now);

#include <string>
#include <string_view>

#include "lib/crypto/bytes.h"
#include "lib/crypto/ed25519.h"
#include "lib/runtime/result.h"
#include "native/draxo/core/profile/profile.h"

namespace korvel::testing::draxo_signing {

class TestTrustRoot {
 public:
  static TestTrustRoot generate(std::string keyId);
  // Errors: invalid argument unless the seed has 32 bytes.
  static runtime::Result<TestTrustRoot> fromSeed(std::string keyId, crypto::ByteView seed);

  const std::string& keyId() const { return _keyId; }
  const crypto::Ed25519PublicKey& publicKey() const { return _key.publicKey(); }

  // The detached signature over `context` followed by `document`.
  crypto::Ed25519Signature sign(std::string_view context, crypto::ByteView document) const;

  // The trust roots VerifyProfile takes, naming this key alone.
  core::draxo::TrustRoots trust() const;
  // The trust roots text the core host reads: {"<key id>":"<standard base64 key>"}.
  std::string trustRootsText() const;

 private:
  TestTrustRoot(std::string keyId, crypto::Ed25519KeyPair key) : _keyId(std::move(keyId)), _key(std::move(key)) {}

  std::string _keyId;
  crypto::Ed25519KeyPair _key;
};

}  // namespace korvel::testing::draxo_signing
