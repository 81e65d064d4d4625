#pragma once

// The inbox's own calls beside the two feeds: hidden items page by page, hiding and
// restoring one item, and marking everything read at once. Each answers plainly (a value or
// none, true or false), records nothing and is bound to the account the inbox started it
// for: an answer that arrives after a sign-out or an account switch is dropped.
//
//   std::optional<HiddenInboxPage> page = co_await fetchHiddenInbox(revision, "en", 1);
//   bool done = co_await setInboxHidden("announcement", 7, /*hide=*/true, revision);
//   std::optional<InboxReadAllReceipt> all = co_await markInboxAllRead(scope);
//
//   GET  /inbox/hidden?lang=..&page=..          {"data": {"announcements": [..], "notifications": [..], "has_more"}}
//   POST /inbox/<push|announcement>/<id>/hide   (or /restore), no body: 200 is done
//   POST /inbox/read-all                        {} -> {"data": receipt}
//
// The hidden list and the hide switch are sent for a scope of the caller's revision without
// a token refresh (a 401 is none or false); the read-all is an account request with one
// refresh and one repeat after a 401.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/models/announcement.h"
#include "app/models/inbox_read_all_receipt.h"
#include "app/models/server_notification.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

struct HiddenInboxPage {
  std::vector<Announcement> announcements;
  std::vector<ServerNotification> notifications;
  bool hasMore = false;
};

toolkit::async::Task<std::optional<HiddenInboxPage>> fetchHiddenInbox(int accountRevision, std::string language,
                                                                      int page);
// `kind`: "push" (a server notification) or "announcement"; `hide` false restores.
toolkit::async::Task<bool> setInboxHidden(std::string kind, std::int64_t id, bool hide, int accountRevision);
toolkit::async::Task<std::optional<InboxReadAllReceipt>> markInboxAllRead(AccountRequestScope scope);

}  // namespace korvel::app
