/*
 * Turns the live engine's current offer into event properties, leaving with nullopt at the first
 * step that has nothing to give.
 */
#include "app/features/nopay/screens/flow_a/nopay_flow_disclosure.h"

#include <exception>

#include "app/features/nopay/engine/engine/nopay_live_engine.h"
#include "app/features/nopay/offer/nopay_offer_service.h"
#include "app/features/nopay/ui/disclosure/nopay_disclosure.h"

namespace korvel::app {

namespace async = toolkit::async;

async::Task<std::optional<json::Json>> nopayStartDisclosure(std::shared_ptr<NopayEngine> engine) {
  const std::shared_ptr<NopayLiveEngine> live = std::dynamic_pointer_cast<NopayLiveEngine>(engine);
  if (!live || !live->parts().offers || !live->parts().clock) co_return std::nullopt;
  // Stays empty when load() throws, so the one check after the try covers a failed load and a
  // missing offer alike.
  std::optional<NopayOfferState> state;
  try {
    state = co_await live->parts().offers->load();
  } catch (const std::exception&) {
    // No offer to disclose.
  }
  if (!state) co_return std::nullopt;
  std::optional<NopayDisclosure> d = nopayDisclosure(*state, live->parts().clock->now(), live->parts().store);
  if (!d) co_return std::nullopt;
  co_return d->eventProps();
}

}  // namespace korvel::app
