#pragma once

// One card of the service history: the place with its flag, tier and status chip, the
// subtitle, the dates, the end reason or deletion notice, the card's buttons and, on demand,
// the timeline of its events (newest first).
//
//   HistoryCard::create({.item = item, .expanded = true, .onToggle = toggle, .onRenew = renew})
//
// An action left empty is absent: pay and the events toggle are not shown without theirs;
// restore and delete are shown disabled. Element keys: "service-history-" and the card's
// part ("tier-", "ip-", "status-", "reason-", "pay-", "restore-", "delete-", "renew-",
// "delete-note-", "events-" the toggle, "timeline-"), each followed by the id.

#include <functional>
#include <string>
#include <vector>

#include "app/services/server_family/service_history_item.h"
#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

struct HistoryCardProps {
  toolkit::ui::KeyRef key;
  ServiceHistoryItem item;
  bool expanded = false;
  std::function<void()> onToggle;
  std::function<void()> onRenew;
  std::function<void()> onDelete;
  std::function<void()> onPay;
  std::function<void()> onRestore;
};

class HistoryCard final : public toolkit::ui::PropsWidget<HistoryCard, toolkit::ui::StatelessWidget, HistoryCardProps> {
 public:
  // From this inner width on the dates stand three to a row, else two.
  static constexpr double kThreeColumnWidth = 420;
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

struct HistoryTimelineProps {
  toolkit::ui::KeyRef key;
  std::vector<ServiceHistoryEvent> events;
};

// One row per event, newest first: a dot in the event's colour with a line down to the next
// row (none after the last), the title, the date and time, and the reason when there is one.
class HistoryTimeline final
    : public toolkit::ui::PropsWidget<HistoryTimeline, toolkit::ui::StatelessWidget, HistoryTimelineProps> {
 public:
  using PropsWidget::PropsWidget;
  toolkit::ui::WidgetPtr build(toolkit::ui::BuildContext& context) const override;
};

// "service-history-" + part + id.
toolkit::ui::KeyRef historyKey(const std::string& part, const std::string& id);

}  // namespace korvel::app
