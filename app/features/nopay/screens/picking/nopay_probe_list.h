#pragma once

// The probe answers of a route pick on the picking page (the search step's body) and in its
// all-probes sheet. Only single-exit candidates count here. While the search runs the list is
// one progress line; from then on a summary pill, the current exit and up to three other
// working answers, and a link to the sheet when rows are left out. Only the picking page
// includes this header.
//
//   ProbeList::create({.pick = view.pick, .onShowAll = [&] { openAllProbes(context, rows, exit); }})

#include <functional>
#include <optional>
#include <vector>

#include "app/features/nopay/events/feed/nopay_pick_view.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::nopay_picking {

struct ProbeRowProps {
  toolkit::ui::KeyRef key;
  NopayProbeRow row;
  // The row of the exit being connected: bold, bright, with a check before the result.
  bool current = false;
  double textSize = 13;
  double flagSize = 16;
};

class ProbeRow final : public toolkit::ui::PropsWidget<ProbeRow, toolkit::ui::StatelessWidget, ProbeRowProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct ProbeListProps {
  toolkit::ui::KeyRef key;
  NopayPickView pick;
  // The "show all" link's tap.
  std::function<void()> onShowAll;
};

// Nothing at all (an empty box) while the pick has no single rows.
class ProbeList final : public toolkit::ui::PropsWidget<ProbeList, toolkit::ui::StatelessWidget, ProbeListProps> {
 public:
  static constexpr const char* kProgressKey = "nopay-pick-progress";
  static constexpr const char* kShowAllKey = "nopay-pick-show-all";
  static constexpr const char* kPillKey = "nopay-pick-summary";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct AllProbesProps {
  toolkit::ui::KeyRef key;
  // The single rows in the page's order.
  std::vector<NopayProbeRow> rows;
  std::optional<NopayPlace> exit;
};

// The all-probes sheet's body.
class AllProbes final : public toolkit::ui::PropsWidget<AllProbes, toolkit::ui::StatelessWidget, AllProbesProps> {
 public:
  static constexpr const char* kKey = "nopay-pick-all";
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// Opens the all-probes sheet, tall, over the page; completes when it is dismissed.
toolkit::async::Future<void> openAllProbes(toolkit::ui::BuildContext& context, std::vector<NopayProbeRow> rows,
                                           std::optional<NopayPlace> exit);

}  // namespace korvel::app::nopay_picking
