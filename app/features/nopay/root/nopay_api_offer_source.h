#pragma once

// NopayApiOfferSource: the offer service's source over the test drive's API client.

#include <memory>

#include "app/features/nopay/api/client/nopay_api.h"
#include "app/features/nopay/offer/nopay_offer_source.h"

namespace korvel::app {

class NopayApiOfferSource final : public NopayOfferSource {
 public:
  explicit NopayApiOfferSource(std::shared_ptr<NopayApi> api) : _api(std::move(api)) {}
  toolkit::async::Future<std::shared_ptr<const NopayOffer>> fetchOffer() override { return _api->fetchOffer(); }

 private:
  std::shared_ptr<NopayApi> _api;
};

}  // namespace korvel::app
