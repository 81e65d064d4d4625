#pragma once

// NopayOfferSource: where the offer service asks for the current offer — the test-drive API's
// offer call (GET /nopay/offer). A refusal or any other API failure arrives as a NopayError.
//
//   std::shared_ptr<const NopayOffer> offer = co_await source->fetchOffer();

#include <memory>

#include "app/features/nopay/offer/records/nopay_offer.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopayOfferSource {
 public:
  virtual ~NopayOfferSource() = default;
  // Fails with NopayError (contractMismatch for a reply whose contract is not spoken here).
  virtual toolkit::async::Future<std::shared_ptr<const NopayOffer>> fetchOffer() = 0;
};

}  // namespace korvel::app
