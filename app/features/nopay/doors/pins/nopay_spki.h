#pragma once

// NopaySpki: the door pins' key digest and comparison. The app has one home for both, the
// mirror pinning's SpkiPin: sha256Base64 walks the certificate's DER to its
// SubjectPublicKeyInfo (none when the walk fails), samePin compares two pins, padding and
// surrounding white space ignored, in constant time.
//
//   std::optional<std::string> pin = NopaySpki::sha256Base64(certificate.der);
//   NopaySpki::samePin(*pin, door.spkiSha256.value_or(""));

#include "app/services/trust/spki_pin.h"

namespace korvel::app {

using NopaySpki = SpkiPin;

}  // namespace korvel::app
