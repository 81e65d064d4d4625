#pragma once

// What the cards of the service history page do. Each action carries the content token the
// card was built with and acts only while it is still the page's (and the page is current);
// a service whose action runs is in `_busyIds` from start to end, whatever the outcome, and
// a second action on it does not start.
//
//   history_page::_deletePending(page, item, page->_contentToken);   // a pending order, confirmed first
//   history_page::_restoreCanceled(page, item, token);               // a cancelled service
//   history_page::_pay(page, item, token);                           // a payable pending order
//   history_page::renew(page, item, token);                          // the renewal page
//   history_page::deleteSuspended(page, item, token);                // a stopped service
//
// Delete and restore share `_actionToken`: a newer one silences the completion (snack bar,
// reload) of an older one, whose request is still sent.

#include <memory>

#include "app/pages/service_history/state/service_history_state.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app::history_page {

// Asks in the app's destructive confirmation dialog; confirmed, deletes the pending order
// (POST /services/<id>/delete-pending), says how it went in a snack bar and runs
// _afterDelete (after a failure too). Events "pending_order_hide_opened" and
// "pending_order_hide_submitted".
toolkit::async::Future<void> _deletePending(std::shared_ptr<ServiceHistoryState> page, ServiceHistoryItem item,
                                            HistoryToken content);
// Restores the service (POST /services/<id>/restore); a snack bar with the failure or
// "service_history_restored", and _afterDelete on success.
toolkit::async::Future<void> _restoreCanceled(std::shared_ptr<ServiceHistoryState> page, ServiceHistoryItem item,
                                              HistoryToken content);
// Opens the pending order's payment flow and, once it closed, drops the cached history and
// reloads.
toolkit::async::Future<void> _pay(std::shared_ptr<ServiceHistoryState> page, ServiceHistoryItem item,
                                  HistoryToken content);
// Drops the cached history; while current, asks the active services to refresh and reloads.
toolkit::async::Future<void> _afterDelete(std::shared_ptr<ServiceHistoryState> page);

// Opens the renewal page of the item's service (ServiceRenewalAction::openPage) and, once it
// closed, drops the cached history and reloads.
toolkit::async::Future<void> renew(std::shared_ptr<ServiceHistoryState> page, ServiceHistoryItem item,
                                   HistoryToken content);
// The stopped-service delete of the home screen (confirmDeleteStoppedVpn), then _afterDelete.
toolkit::async::Future<void> deleteSuspended(std::shared_ptr<ServiceHistoryState> page, ServiceHistoryItem item,
                                             HistoryToken content);

}  // namespace korvel::app::history_page
