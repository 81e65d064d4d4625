#pragma once

// SpkiPin: the pin of a certificate's public key: the standard padded Base64 text of the
// SHA-256 digest of its DER-encoded SubjectPublicKeyInfo. Pinning the key rather than the
// certificate keeps a pin valid across re-issued certificates with the same key.
//
//   std::optional<std::string> pin = SpkiPin::sha256Base64(leafDer);
//   if (pin && SpkiPin::samePin(*pin, builtIn)) ...

#include <optional>
#include <string>
#include <string_view>

#include "lib/crypto/bytes.h"

namespace korvel::app {

class SpkiPin {
 public:
  // The SubjectPublicKeyInfo element (tag, length and content) as a view into `der`; none
  // when the bytes are not a certificate of the expected shape.
  static std::optional<crypto::ByteView> extract(crypto::ByteView der);
  // None when extract finds no key.
  static std::optional<std::string> sha256Base64(crypto::ByteView der);
  // Compares two pins after trimming white space and trailing "=", in time that does not
  // depend on where they differ.
  static bool samePin(std::string_view a, std::string_view b);
};

}  // namespace korvel::app
