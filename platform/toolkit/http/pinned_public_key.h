#pragma once

// The pinned public key of one request, carried in its extras: the peer is accepted by its
// public key alone. The value is "sha256//" and the base64 SHA-256 of the certificate's
// SubjectPublicKeyInfo (several such joined by ";"). With a pin no root is trusted, no
// chain or host name is checked and no bad-certificate decision is asked: a certificate
// whose key matches is accepted, any other fails the request as badCertificate. A pinned
// request goes over https only: one to an http URL fails without being sent.
// Connections and TLS sessions made under one pin (or under the roots) are never reused
// for a request under another.
//
//   Options call;  setPinnedPublicKey(call.extra, "sha256//" + base64Digest);
//   pinnedPublicKeyOf(request->extra)    // the pin, or nullptr without one

#include <string>

#include "platform/toolkit/http/extras.h"

namespace korvel::toolkit::http {

inline constexpr const char* kPinnedPublicKeyExtra = "pinned_public_key";

inline void setPinnedPublicKey(Extras& extra, std::string pins) { extra[kPinnedPublicKeyExtra] = std::move(pins); }

inline const std::string* pinnedPublicKeyOf(const Extras& extra) {
  return extraValue<std::string>(extra, kPinnedPublicKeyExtra);
}

}  // namespace korvel::toolkit::http
