#pragma once

#include <string>

#include "lib/crypto/secure_memory.h"

namespace korvel::core::lifecycle {

// The arguments of a start: the signed profile envelope, the base64 device seed, the trust
// roots and the adapter name. The seed's text is overwritten when the payload goes.
struct OwnedPayload {
  std::string envelope;
  std::string seed;
  std::string roots;
  std::string adapter;

  OwnedPayload() = default;
  OwnedPayload(std::string envelopeText, std::string seedText, std::string rootsText, std::string adapterName)
      : envelope(std::move(envelopeText)), seed(std::move(seedText)), roots(std::move(rootsText)),
        adapter(std::move(adapterName)) {}
  OwnedPayload(OwnedPayload&&) = default;
  OwnedPayload& operator=(OwnedPayload&&) = default;
  OwnedPayload(const OwnedPayload&) = delete;
  OwnedPayload& operator=(const OwnedPayload&) = delete;
  ~OwnedPayload() { crypto::secureZero(seed); }
};

}  // namespace korvel::core::lifecycle
