#pragma once

// Opening a row of the inbox: the item is marked read and what it names opens.
//   - An announcement opens in the announcement sheet (which marks it read).
//   - A server notification is marked read (a failed mark still opens), the page redraws,
//     then: a "vpn:" target queues the VPN open while the account is the one of the tap; a
//     renewal target opens the service's renewal; a notice offer for its key shows the
//     offer; else its bell action decides (change of IP, assistant confirmation, support
//     reply, checkout, a named announcement, or the plain text).
//   - A reminder is marked read, the page redraws, then its renewal, its checkout, or its
//     text in the notice sheet.
// The opening is reported ("push_opened", source "inbox") with inboxOpenedData first.
// Completes when what it opened has finished; stops early once the page has gone.
//
//   co_await openInboxEntry(context, row, {.shown = isShown, .redraw = redraw, .snack = showSnack});

#include <functional>
#include <string>

#include "app/pages/announcements/rows/inbox_entry.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

inline constexpr const char* kInboxOpenSource = "inbox";

struct InboxOpenPage {
  // The page is still shown.
  std::function<bool()> shown;
  // Draws the page again (after a read mark).
  std::function<void()> redraw;
  // Shows a plain snack bar with the text of the key.
  std::function<void(const std::string& key)> snack;
};

// {"payload": "announcement:" + slug}; {"payload", "category", "service_id"} (the service id
// null when none); {"payload"} of a reminder ("" when it has none).
json::Json inboxOpenedData(const InboxEntry& entry);

toolkit::async::Future<void> openInboxEntry(toolkit::ui::BuildContext& context, InboxEntry entry, InboxOpenPage page);

}  // namespace korvel::app
