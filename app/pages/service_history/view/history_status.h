#pragma once

// How the service history names and colours what it shows: the group of an item, its status
// chip, its end reason, and the title and colour of an event.
//
//   std::vector<HistoryGroupItems> groups = historyGroups(items);   // suspended, active, pending, other, cancelled
//   HistoryChip chip = serviceStatusChip(item);                     // {"service_status_past_due", blue}
//   serviceEndReasonText("refunded", texts);                        // the text of "service_end_reason.refunded"

#include <optional>
#include <string>
#include <vector>

#include "app/services/server_family/service_history_item.h"
#include "platform/toolkit/l10n/localizations.h"
#include "platform/toolkit/ui/foundation/color.h"

namespace korvel::app {

struct HistoryGroup {
  // The group's title key ("service_history_group_suspended", ...).
  const char* titleKey;
  toolkit::ui::Color color;
};

struct HistoryGroupItems {
  HistoryGroup group;
  // In the order of the page's list.
  std::vector<const ServiceHistoryItem*> items;
};

// The groups that have items, in the fixed order suspended, active (active and past due),
// pending, other (unknown states), cancelled; every item is in exactly one.
std::vector<HistoryGroupItems> historyGroups(const std::vector<ServiceHistoryItem>& items);

struct HistoryChip {
  // A translation key.
  std::string textKey;
  toolkit::ui::Color color;
};

HistoryChip serviceStatusChip(const ServiceHistoryItem& item);

// The text of "service_end_reason." and the reason for one of the seven known reasons; none
// for no reason, an empty one or any other.
std::optional<std::string> serviceEndReasonText(const std::optional<std::string>& reason,
                                                const toolkit::l10n::Localizations& texts);

// "service_event." and the kind for one of the nine known kinds, else "service_event.unknown".
std::string serviceEventTitleKey(const std::string& kind);
// Amber for a suspension, grey for a cancellation, green for payments, renewals, extensions
// and resumptions, blue for any other kind.
toolkit::ui::Color serviceEventColor(const std::string& kind);

}  // namespace korvel::app
