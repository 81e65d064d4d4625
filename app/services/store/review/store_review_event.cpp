/*
 * Builds the event's JSON object from the result, the install channel and the stored counts,
 * leaving max_session_bytes out when it is 0.
 */
#include "app/services/store/review/store_review_event.h"

namespace korvel::app {

json::Json storeReviewEventProps(const std::string& result, InstallChannel channel, const StoreReviewState& state) {
  json::Json props = json::Json::object();
  props["result"] = result;
  props["channel"] = std::string(installChannelName(channel));
  props["connections"] = state.successes;
  props["connection_days"] = state.days.size();
  if (state.maxSessionBytes > 0) props["max_session_bytes"] = state.maxSessionBytes;
  return props;
}

}  // namespace korvel::app
