#pragma once

// requestAskingRuClosed: sends a location request that the backend may refuse because the
// location is closed for users in Russia, and lets the user decide. The request is sent with
// the acceptance flag false; when it fails with the code "location_not_open_from_russia" and
// a RuClosedAnswer as details while the page is still mounted, the Russia-closed dialog
// shows the answer's alternatives: accepting sends the request again with the flag true (that
// answer is the result), picking an alternative answers it without a result, dismissing
// answers neither. Any other answer is the result as it came.
//
//   RuClosedOutcome outcome = co_await requestAskingRuClosed(page.weak_from_this(),
//       [=](bool accept) { return changeLocation({.acceptClosed = accept, ...}).future(); });
//   if (outcome.alternative) select(*outcome.alternative);

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/ru_closed_answer.h"
#include "app/services/call_results/data_or_failure.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/state.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

using RuClosedRequest = std::function<toolkit::async::Future<DataOrFailure<>>(bool acceptClosed)>;

struct RuClosedOutcome {
  std::optional<DataOrFailure<>> result;
  std::optional<RuClosedAlternative> alternative;
};

struct RuClosedOptions {
  // The dialog offers the alternatives; false: only accepting or leaving.
  bool alternativesSelectable = true;
};

toolkit::async::Future<RuClosedOutcome> requestAskingRuClosed(std::weak_ptr<toolkit::ui::StateBase> page,
                                                              RuClosedRequest request, RuClosedOptions options = {});

// The Russia-closed dialog: the title "ru_closed_title", the text "ru_closed_body", one
// button per alternative (key "ru-closed-alternative-<index>", the country's name), the
// accept button ("ru_closed_accept", key "ru-closed-accept") and "cancel". Pops the index of
// the chosen alternative, kAccept for accepting, nothing when dismissed or cancelled.
struct RuClosedDialogProps {
  toolkit::ui::KeyRef key;
  std::vector<RuClosedAlternative> alternatives;
};

class RuClosedDialog final
    : public toolkit::ui::PropsWidget<RuClosedDialog, toolkit::ui::StatelessWidget, RuClosedDialogProps> {
 public:
  static constexpr const char* kDialogKey = "ru-closed-dialog";
  static constexpr const char* kAcceptKey = "ru-closed-accept";
  static constexpr const char* kAlternativeKeyPrefix = "ru-closed-alternative-";
  static constexpr int kAccept = -1;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app
