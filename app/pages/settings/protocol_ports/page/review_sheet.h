#pragma once

// ReviewSheet: the pending changes of the protocol ports page before they are sent: one line
// per change (the protocol, the old port struck through, an arrow or a removal mark, the new
// port), the refusal of the last try when there was one, what applying does, and the apply
// and cancel buttons. `onApply` runs the save; a success closes the sheet with the new state
// as its result, a failure stays on the sheet as an error notice (its texts from the port
// rules' failure texts) so the user can retry or cancel. One save at a time.
//
//   auto result = co_await showModalBottomSheet(context, {.builder = [=](ui::BuildContext&) {
//       return ReviewSheet::create({.changes = changes, .onApply = save}); }, .isScrollControlled = true});
//
// Keys: "review-sheet", "review-apply", "review-cancel", "review-error", "review-change-<i>".

#include <functional>
#include <vector>

#include "app/services/call_results/data_or_failure.h"
#include "app/services/port_plans/model/port_change.h"
#include "app/services/port_plans/model/protocol_ports_state.h"
#include "platform/toolkit/async/task.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct ReviewSheetProps {
  toolkit::ui::KeyRef key;
  std::vector<PortChange> changes;
  std::function<toolkit::async::Task<DataOrFailure<ProtocolPortsState>>()> onApply;
};

class ReviewSheet final : public toolkit::ui::PropsWidget<ReviewSheet, toolkit::ui::StatefulWidget, ReviewSheetProps> {
 public:
  static constexpr const char* kKey = "review-sheet";
  static constexpr const char* kApplyKey = "review-apply";
  static constexpr const char* kCancelKey = "review-cancel";
  static constexpr const char* kErrorKey = "review-error";

  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

}  // namespace korvel::app
