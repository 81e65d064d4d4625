#pragma once

// The checks page's list of what opens through the tunnel: one row per check chip of the
// view (its name, the time it took when it passed, how it stands), then the measured speed
// and the exit address with its flag.

#include <optional>
#include <string>

#include "app/features/nopay/engine/view/nopay_home_view.h"
#include "platform/toolkit/ui/material/icon.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app::detail {

struct ChecksListProps {
  toolkit::ui::KeyRef key;
  NopayHomeView view;
};

class ChecksList final : public toolkit::ui::PropsWidget<ChecksList, toolkit::ui::StatelessWidget, ChecksListProps> {
 public:
  // Followed by the category's event key ("nopay-c3-row-ru_direct"), "speed" or "address".
  static constexpr const char* kRowKeyPrefix = "nopay-c3-row-";
  // The trailing marks: passed, failed, unverified, pending.
  static constexpr const char* kOkMark = "nopay-c3-mark-ok";
  static constexpr const char* kFailedMark = "nopay-c3-mark-failed";
  static constexpr const char* kUnverifiedMark = "nopay-c3-mark-unverified";
  static constexpr const char* kPendingMark = "nopay-c3-mark-pending";

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// One row: an icon tile, the title with an optional note (after it, or under it when
// stacked) and inline extras after it, and an optional trailing mark.
struct RowProps {
  toolkit::ui::KeyRef key;
  toolkit::ui::IconData icon;
  std::string title;
  std::optional<std::string> note;
  bool stacked = false;
  toolkit::ui::WidgetList extras;
  toolkit::ui::WidgetPtr trailing;
};

class Row final : public toolkit::ui::PropsWidget<Row, toolkit::ui::StatelessWidget, RowProps> {
 public:
  static constexpr double kTile = 34;

  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

}  // namespace korvel::app::detail
