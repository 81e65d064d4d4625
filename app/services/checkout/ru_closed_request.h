#pragma once

// requestAskingRuClosed: sends a location request that the backend may refuse because the
// location is closed for users in Russia, and lets the user decide. The request is sent with
// the acceptance flag false; when it fails with the code "location_not_open_from_russia" and
// a RuClosedAnswer as details while the page is still mounted, the asking step (the caller's
// location-closed dialog, showRuClosedDialog) shows the answer's alternatives in the page's
// context: buying the closed location anyway sends the request again with the flag true
// (that answer is the result, whatever it is), picking an alternative answers it without a
// result, dismissing or cancelling answers neither. Any other answer is the result as it
// came. When alternatives cannot be chosen the step still lists them, and only buying
// anyway or leaving is possible.
//
//   RuClosedOutcome outcome = co_await requestAskingRuClosed(page.weak_from_this(),
//       [=](bool accept) { return changeLocation({.acceptClosed = accept, ...}).future(); },
//       &showRuClosedDialog);
//   if (outcome.alternative) select(*outcome.alternative);

#include <functional>
#include <memory>
#include <optional>

#include "app/models/ru_closed_answer.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

using RuClosedRequest = std::function<toolkit::async::Future<DataOrFailure<>>(bool acceptClosed)>;
// Asks the user about a closed location; none when they left without a choice.
using RuClosedAsk = std::function<toolkit::async::Future<std::optional<RuClosedChoice>>(
    toolkit::ui::BuildContext& context, const RuClosedAnswer& answer, bool alternativesSelectable)>;

// At most one of the two is set; neither: the user left, or the page went away.
struct RuClosedOutcome {
  std::optional<DataOrFailure<>> result;
  std::optional<RuClosedAlternative> alternative;
};

struct RuClosedOptions {
  // The alternatives asked about can be chosen; false: they are listed, only buying anyway
  // or leaving works.
  bool alternativesSelectable = true;
};

toolkit::async::Future<RuClosedOutcome> requestAskingRuClosed(std::weak_ptr<toolkit::ui::StateBase> page,
                                                              RuClosedRequest request, RuClosedAsk ask,
                                                              RuClosedOptions options = {});

}  // namespace korvel::app
