#pragma once

// SharedAppleAppProof: an App Store build's proof of the store environment it runs in (the
// environment and the store's signed app transaction), which lets a shared seat be bought
// under an Apple quote for that environment. Nothing on this platform provides one, so
// fromNative is only ever handed none and no quote is permitted by a proof.
//
//   std::optional<SharedAppleAppProof> proof = SharedAppleAppProof::fromNative(value);
//   if (proof && proof->permits(quote)) ... the quote's environment is the build's ...

#include <cstddef>
#include <optional>
#include <string>

#include "app/services/checkout/orders/shared_store_quote.h"
#include "platform/toolkit/channels/encodable_value.h"

namespace korvel::app {

struct SharedAppleAppProof {
  // The longest signed app transaction accepted.
  static constexpr std::size_t kMaxSignedAppTransaction = 24576;

  // "Sandbox" or "Production".
  std::string environment;
  // A compact signed token: three parts separated by ".".
  std::string signedAppTransaction;

  // A map with "environment" ("Sandbox" or "Production") and "signed_app_transaction" (a
  // non-empty text of at most kMaxSignedAppTransaction characters in three "."-separated
  // parts); none for anything else.
  static std::optional<SharedAppleAppProof> fromNative(const toolkit::channels::EncodableValue& value);

  // An available Apple quote that expects this proof's environment.
  bool permits(const std::optional<SharedStoreQuote>& quote) const;

  friend bool operator==(const SharedAppleAppProof&, const SharedAppleAppProof&) = default;
};

}  // namespace korvel::app
