#pragma once

// The views of a service's activity on the home screen: the card under the power ring for
// the selected service and the one-line notice under a service's row. Both redraw every
// 15 s while shown so their timing and lateness follow the clock, and both report a late
// activity once per episode (a new operation, or the service read for another account
// revision or owner, is a new episode), and only while the revision and owner they were
// given are still the signed-in account's.
//
//   OperationCard::create({.service = s, .revision = 7, .owner = "1001", .onDismiss = close})
//   OperationRowNotice::create({.service = s, .revision = 7, .owner = "1001"})

#include <functional>
#include <optional>
#include <string>

#include "app/models/active_service.h"
#include "app/models/vpn_activity.h"
#include "platform/toolkit/ui/widgets/framework/state.h"

namespace korvel::app {

struct OperationCardProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  std::optional<int> revision;
  std::optional<std::string> owner;
  std::function<void()> onDismiss;
  bool compact = false;
};

class OperationCard final
    : public toolkit::ui::PropsWidget<OperationCard, toolkit::ui::StatefulWidget, OperationCardProps> {
 public:
  static constexpr double kMaxWidth = 420;
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

struct OperationRowNoticeProps {
  toolkit::ui::KeyRef key;
  ActiveServicePtr service;
  std::optional<int> revision;
  std::optional<std::string> owner;
};

class OperationRowNotice final
    : public toolkit::ui::PropsWidget<OperationRowNotice, toolkit::ui::StatefulWidget, OperationRowNoticeProps> {
 public:
  using PropsWidget::PropsWidget;
  std::shared_ptr<toolkit::ui::StateBase> createState() const override;
};

// The reason a late activity is reported under: "operation_provisioning_late" for the
// set-up, else "operation_" + the operation's wire kind + "_late".
std::string lateOperationReason(const VpnActivity& activity);

// A late activity's view wrapped in the impression reporter (identity: revision and
// episode); the view unchanged when the activity is not late. The report is admitted only
// while `mounted` holds, a revision and a non-empty owner were given and both are the
// signed-in account's now.
toolkit::ui::WidgetPtr lateOperationNotice(const VpnActivity& activity, toolkit::ui::WidgetPtr view, int episode,
                                           std::function<bool()> mounted, std::optional<std::string> owner,
                                           const std::string& presentation, std::optional<int> revision,
                                           const std::string& screen);

}  // namespace korvel::app
