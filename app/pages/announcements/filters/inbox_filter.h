#pragma once

// The inbox's five filters, in the order of their chips, with their labels and icons.
// Server notifications go by their category text, reminders by their category:
//   all       everything
//   news      announcements, server category "announcement"
//   services  reminders of renewal, server category "renewal"
//   payment   reminders of checkout, server category "checkout"
//   tips      reminders of onboarding and re-engagement, those two server categories
// A server notification of any other category (also "") is listed only under `all`.
//
//   for (InboxFilter f : kInboxFilters) chip(InboxFilterCopy::label(f), inboxFilterIcon(f));

#include <array>
#include <string_view>

#include "app/services/notifications/settings/notification_settings.h"
#include "platform/toolkit/ui/material/icon.h"

namespace korvel::app {

enum class InboxFilter { all, news, services, payment, tips };

inline constexpr std::array<InboxFilter, 5> kInboxFilters = {InboxFilter::all, InboxFilter::news, InboxFilter::services,
                                                             InboxFilter::payment, InboxFilter::tips};

class InboxFilterCopy {
 public:
  // The translation key of the chip's label ("inbox_filter_news").
  static const char* label(InboxFilter filter);
  static bool matchesServerCategory(InboxFilter filter, std::string_view category);
  static bool matchesReminderCategory(InboxFilter filter, ReminderCategory category);
  // Announcements are listed under `all` and `news` only.
  static bool matchesAnnouncement(InboxFilter filter);
};

// The chip's icon, also the empty state's.
toolkit::ui::IconData inboxFilterIcon(InboxFilter filter);

// "all", "news", ... (chip keys and logs).
std::string_view inboxFilterName(InboxFilter filter);

}  // namespace korvel::app
