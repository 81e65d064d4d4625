#pragma once

// The free order's pre-connect offer: before the first free connect of an account the page
// offers the paid tariffs once more. Continuing free lets the submit go on; either paid
// button leaves the free tariff for that tariff and stops the submit.
//
//   if (freeOrderWantsPreOffer(page, takeover) && !co_await freeOrderPreConnectOffer(page.self())) co_return;

#include <memory>

#include "app/pages/subscription/state/subscription_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

// Not a takeover, the account has no free configuration yet, the offer was not accepted on
// this page before, and the capabilities' UI policy enables it.
bool freeOrderWantsPreOffer(const SubscriptionPageState& page, bool takeover);

// Shows the offer; true when the user chose to go on free and the page is still current
// (which is then remembered for the page's life).
toolkit::async::Task<bool> freeOrderPreConnectOffer(std::shared_ptr<SubscriptionPageState> page);

}  // namespace korvel::app
