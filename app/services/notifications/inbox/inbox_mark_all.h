#pragma once

// InboxMarkAll: marks the whole inbox read. One server call first; only with its receipt
// are both stores re-read strictly and the delivered reminders that were unread when the
// run started marked read, so a failed call leaves everything as it was. One run per
// account revision: a second request for the same owner and revision joins the first.
//
//   InboxMarkAllResult r = co_await InboxMarkAll::run(captureAccountRequestScope(client));
//   if (r == InboxMarkAllResult::failed) showFailure();
//
// success: the server marked everything and every source was re-read and stored;
// failed: no receipt; reconciliationFailed: a source was not re-read or stored (what did
// succeed stays applied; the next refresh repairs the rest); superseded: the account changed
// or the user signed out before the run finished.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/models/inbox_read_all_receipt.h"
#include "app/services/call_results/account_request_scope.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

enum class InboxMarkAllResult { success, failed, reconciliationFailed, superseded };

class InboxMarkAll {
 public:
  using CurrencyCheck = std::function<bool()>;
  using Reread = std::function<toolkit::async::Future<std::vector<bool>>()>;
  using ServerCall = std::function<toolkit::async::Future<std::optional<InboxReadAllReceipt>>()>;

  static toolkit::async::Future<InboxMarkAllResult> run(AccountRequestScope scope);
  static toolkit::async::Future<InboxMarkAllResult> execute(CurrencyCheck isCurrent, Reread reread,
                                                            ServerCall serverCall);

  // Runs in flight (tests).
  static std::size_t pending() { return _pending().size(); }

 private:
  static std::map<std::string, toolkit::async::Future<InboxMarkAllResult>>& _pending();
  static toolkit::async::Task<InboxMarkAllResult> executeTask(CurrencyCheck isCurrent, Reread reread,
                                                              ServerCall serverCall);
};

}  // namespace korvel::app
