/*
 * Sorts history items into display groups and maps statuses, end reasons and event kinds to
 * translation keys and colours. Everything here is a stateless function of its arguments. Strings
 * from outside are checked against the two fixed tables before they become part of a key, so an
 * unfamiliar value leads to a fallback or to no text. The groups point into the caller's list
 * instead of copying it.
 */
#include "app/pages/service_history/view/history_status.h"

#include <array>
#include <functional>

#include "app/widgets/service_status_colors.h"

namespace korvel::app {

namespace {

// Each entry is also the suffix of a translation key, so a new reason needs its
// "service_end_reason." text along with its entry here.
constexpr std::array<const char*, 7> kEndReasons = {"subscription_ended",   "not_renewed", "canceled_by_customer",
                                                    "canceled_by_support", "refunded",    "account_deleted",
                                                    "replaced"};
constexpr std::array<const char*, 9> kEventKinds = {"created", "paid",  "renewed",    "suspended", "unsuspended",
                                                    "canceled", "moved", "ip_changed", "extended"};

// Exact, case-sensitive comparison: the std::string on the left makes == compare characters, not
// pointers. An empty value matches no entry.
template <std::size_t N>
bool known(const std::array<const char*, N>& values, const std::string& value) {
  for (const char* candidate : values) {
    if (value == candidate) return true;
  }
  return false;
}

}  // namespace

// The result holds pointers into `items`, so the caller must keep that vector alive and unchanged
// while it uses the groups.
std::vector<HistoryGroupItems> historyGroups(const std::vector<ServiceHistoryItem>& items) {
  struct Rule {
    HistoryGroup group;
    std::function<bool(const ServiceHistoryItem&)> test;
  };
  // The order of the rules is both the order on the page and the order of the tests: the first
  // match takes the item.
  const std::vector<Rule> rules = {
      {{"service_history_group_suspended", ServiceStatusColors::suspended},
       [](const ServiceHistoryItem& i) { return i.isSuspended(); }},
      {{"service_history_group_active", ServiceStatusColors::active},
       [](const ServiceHistoryItem& i) { return i.isActive(); }},
      {{"service_history_group_pending", ServiceStatusColors::pending},
       [](const ServiceHistoryItem& i) { return i.isPending(); }},
      {{"service_history_group_unknown", ServiceStatusColors::unknown},
       [](const ServiceHistoryItem& i) { return !i.hasKnownStatus(); }},
      {{"service_history_group_deleted", ServiceStatusColors::cancelled},
       [](const ServiceHistoryItem& i) { return i.isCanceled(); }},
  };
  std::vector<HistoryGroupItems> groups;
  // One group per rule, even if empty, so that groups[i] belongs to rules[i] in the loop below.
  for (const Rule& rule : rules) groups.push_back({rule.group, {}});
  for (const ServiceHistoryItem& item : items) {
    for (std::size_t i = 0; i < rules.size(); ++i) {
      if (rules[i].test(item)) {
        groups[i].items.push_back(&item);
        // Without the break an item that passes two tests would be shown twice.
        break;
      }
    }
  }
  // Must wait until all items are placed, as removing a group earlier would shift the shared
  // index.
  std::erase_if(groups, [](const HistoryGroupItems& g) { return g.items.empty(); });
  return groups;
}

HistoryChip serviceStatusChip(const ServiceHistoryItem& item) {
  const std::string& status = item.status();
  if (status == "suspended") return {"service_status_suspended", ServiceStatusColors::suspended};
  if (status == "canceled") return {"service_status_canceled", ServiceStatusColors::cancelled};
  if (status == "pending") return {"service_status_pending", ServiceStatusColors::pending};
  // Tested before isActive(), which also covers past due items; the other way round they would get
  // the plain active chip.
  if (status == "past_due") return {"service_status_past_due", ServiceStatusColors::pending};
  if (item.isActive()) return {"service_status_active", ServiceStatusColors::active};
  return {"service_status_unknown", ServiceStatusColors::unknown};
}

std::optional<std::string> serviceEndReasonText(const std::optional<std::string>& reason,
                                                const toolkit::l10n::Localizations& texts) {
  // The table check comes first, so no key is looked up for an unfamiliar reason: "refunded" gives
  // a text, "other" gives none.
  if (!reason || !known(kEndReasons, *reason)) return std::nullopt;
  return texts.tr("service_end_reason." + *reason);
}

std::string serviceEventTitleKey(const std::string& kind) {
  // Not "service_event.other": a key ending in ".other" is read as a plural form.
  return std::string("service_event.") + (known(kEventKinds, kind) ? kind : "unknown");
}

toolkit::ui::Color serviceEventColor(const std::string& kind) {
  if (kind == "suspended") return ServiceStatusColors::suspended;
  if (kind == "canceled") return ServiceStatusColors::cancelled;
  if (kind == "paid" || kind == "renewed" || kind == "extended" || kind == "unsuspended") {
    return ServiceStatusColors::active;
  }
  // "created", "moved" and "ip_changed" end here together with unfamiliar kinds.
  return ServiceStatusColors::pending;
}

}  // namespace korvel::app
