#pragma once

// ReleaseSignature: the check of the release manifest's detached, ASCII-armoured OpenPGP
// signature (the ".asc" file beside "release.json") against the release key the updater
// trusts, through librnp. Accepted is exactly one valid signature over the exact bytes, of
// the binary-document type, made with RSA (PKCS #1 v1.5) of at least 3072 bits and
// SHA-256, SHA-384 or SHA-512, by the trusted key itself (the key ring holds nothing else).
// The trusted key text must hold exactly one primary key (with its subkeys): a text with two
// keys, in one armoured block or in two, trusts neither and accepts no signature.
//
//   std::optional<ReleaseSignature::Verified> v =
//       ReleaseSignature::verify(manifestBytes, ascText, ReleaseSignature::builtInPublicKey());
//   if (v) v->signedAt;   // the signature's creation time, seconds since the Unix epoch
//
// It never throws: every error (a malformed armour, another key, a changed byte) answers
// none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::app {

class ReleaseSignature {
 public:
  struct Verified {
    std::int64_t signedAt = 0;
  };
  // Bounds of what is read at all.
  static constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
  static constexpr std::size_t kMaxSignatureBytes = 16 * 1024;
  static constexpr std::size_t kMaxPublicKeyBytes = 64 * 1024;
  static constexpr std::uint32_t kMinRsaBits = 3072;

  static std::optional<Verified> verify(std::string_view manifest, std::string_view signature,
                                        std::string_view trustedPublicKey);
  // The product's release key (armoured), shipped as app/assets/update/release_public_key.asc.
  static const std::string& builtInPublicKey();
};

}  // namespace korvel::app
