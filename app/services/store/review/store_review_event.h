#pragma once

// The properties of the rating prompt's event "store_review_requested": "result" (what came
// of the request: "requested", "error" or "unavailable"), "channel" (the install channel's
// name), "connections" (successes), "connection_days" (days kept) and, only when above 0,
// "max_session_bytes".
//
//   TrialOfferAnalytics::recordEvent("store_review_requested",
//                                    storeReviewEventProps("requested", InstallChannelService::current(), state));

#include <string>

#include "app/services/local_stores/install_channel.h"
#include "app/services/store/review/store_review_state.h"
#include "lib/json/json.h"

namespace korvel::app {

inline constexpr const char* kStoreReviewEvent = "store_review_requested";

json::Json storeReviewEventProps(const std::string& result, InstallChannel channel, const StoreReviewState& state);

}  // namespace korvel::app
