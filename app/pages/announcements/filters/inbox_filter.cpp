/*
 * Sorts inbox items under the filter chips and gives each chip its label key, icon and name. An
 * item is matched by one of three functions, chosen by where it comes from: a server notification
 * by its category text, a reminder by its category value, an announcement by the filter alone. The
 * functions keep no state, so the order of calls does not matter. A new filter needs a case in the
 * switches here and an entry in kInboxFilters.
 */
#include "app/pages/announcements/filters/inbox_filter.h"

#include "app/pages/announcements/icons/inbox_glyphs.h"

namespace korvel::app {

const char* InboxFilterCopy::label(InboxFilter filter) {
  switch (filter) {
    case InboxFilter::all: return "inbox_filter_all";
    case InboxFilter::news: return "inbox_filter_news";
    case InboxFilter::services: return "inbox_filter_services";
    case InboxFilter::payment: return "inbox_filter_payment";
    case InboxFilter::tips: return "inbox_filter_tips";
  }
  // Reached only by a value outside the named filters, which is then labelled like `all`.
  return "inbox_filter_all";
}

bool InboxFilterCopy::matchesServerCategory(InboxFilter filter, std::string_view category) {
  switch (filter) {
    case InboxFilter::all: return true;
    case InboxFilter::news: return category == "announcement";
    case InboxFilter::services: return category == "renewal";
    case InboxFilter::payment: return category == "checkout";
    // Two categories share this chip. The comparison is exact, so "Onboarding" with a capital
    // letter would match no filter but `all`.
    case InboxFilter::tips: return category == "onboarding" || category == "reengagement";
  }
  // An unnamed filter value matches nothing here, although its label and icon fall back to those
  // of `all`.
  return false;
}

bool InboxFilterCopy::matchesReminderCategory(InboxFilter filter, ReminderCategory category) {
  switch (filter) {
    case InboxFilter::all: return true;
    // No reminder category counts as news, so this chip stays without reminders.
    case InboxFilter::news: return false;
    case InboxFilter::services: return category == ReminderCategory::renewal;
    case InboxFilter::payment: return category == ReminderCategory::checkout;
    case InboxFilter::tips: return category == ReminderCategory::onboarding || category == ReminderCategory::reengagement;
  }
  return false;
}

bool InboxFilterCopy::matchesAnnouncement(InboxFilter filter) {
  return filter == InboxFilter::all || filter == InboxFilter::news;
}

toolkit::ui::IconData inboxFilterIcon(InboxFilter filter) {
  switch (filter) {
    case InboxFilter::all: return inbox_glyphs::allInbox;
    case InboxFilter::news: return inbox_glyphs::campaign;
    case InboxFilter::services: return inbox_glyphs::vpnLock;
    case InboxFilter::payment: return inbox_glyphs::creditCard;
    case InboxFilter::tips: return inbox_glyphs::lightbulb;
  }
  return inbox_glyphs::allInbox;
}

std::string_view inboxFilterName(InboxFilter filter) {
  switch (filter) {
    case InboxFilter::all: return "all";
    case InboxFilter::news: return "news";
    case InboxFilter::services: return "services";
    case InboxFilter::payment: return "payment";
    case InboxFilter::tips: return "tips";
  }
  return "all";
}

}  // namespace korvel::app
