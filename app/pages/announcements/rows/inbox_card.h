#pragma once

// The card of one inbox row: its icon, its title (two lines at most, bold while unread), a
// green dot and an accent frame while unread, the hide button (normal view, tooltip
// "inbox_hide") or the restore button (hidden view, "inbox_restore") keyed
// "inbox-hide-<identity>" or "inbox-restore-<identity>", the one-line preview of the body
// and the time. While the row is busy its button shows a small progress indicator and the
// card and the button are disabled.
//
//   inboxCard(context, {.entry = row, .hiddenView = false, .busy = busy, .locale = "en",
//                       .onTap = open, .onToggle = hide})

#include <functional>
#include <string>

#include "app/pages/announcements/rows/inbox_entry.h"
#include "platform/toolkit/ui/widgets/framework/build_context.h"
#include "platform/toolkit/ui/widgets/framework/widget.h"

namespace korvel::app {

struct InboxCardOptions {
  InboxEntry entry;
  bool hiddenView = false;
  bool busy = false;
  std::string locale;
  std::function<void()> onTap;
  std::function<void()> onToggle;
};

// "inbox-row-<identity>".
std::string inboxCardKey(const InboxEntry& entry);
// "inbox-hide-<identity>" or "inbox-restore-<identity>".
std::string inboxToggleKey(const InboxEntry& entry, bool hiddenView);

toolkit::ui::WidgetPtr inboxCard(toolkit::ui::BuildContext& context, InboxCardOptions options);

}  // namespace korvel::app
