#include "app/models/cancel_reason.h"

#include <algorithm>
#include <utility>

#include "lib/text/trim.h"

namespace korvel::app {

bool isCancelReason(std::string_view reason) {
  return std::find(kCancelReasons.begin(), kCancelReasons.end(), reason) != kCancelReasons.end();
}

std::string cancelReasonRowKey(std::string_view reason) { return "cancel-reason-" + std::string(reason); }

std::string cancelReasonLabelKey(std::string_view reason) { return "recurring_cancel_reason_" + std::string(reason); }

RetentionOffer retentionOfferFor(std::string_view reason, bool noRecentFailures) {
  // Without a recent connection failure, "not working" may be a local problem that a check
  // finds; with one, the app already knows the connection fails.
  if (noRecentFailures && reason == "not_working") return {"cancel_offer_not_working_no_failures", true};
  return {"cancel_offer_" + std::string(reason), false};
}

CancelReasonChoice CancelReasonChoice::make(std::string reason, std::string_view comment, bool wantsHelp,
                                            bool wantsCheck) {
  return {std::move(reason), std::string(text::trim(comment)), wantsHelp, wantsCheck};
}

}  // namespace korvel::app
