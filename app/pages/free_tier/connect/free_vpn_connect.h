#pragma once

// The free page's connect: the checks (settings, split rules, notifications, the pre-connect
// offer on a first connect), then the connection's free connect with the page's route, home
// country and rules (saving them as the account's free configuration), the pair fallback
// after a tunnel failure of a single route, and one automatic re-read when the configuration
// was changed elsewhere. Also the other actions that change the free session: enabling
// notifications and connecting, ending the session, deleting the configuration, the Russian
// entry mode and signing in.
//
//   startConnect(page);                     // the primary button
//   startConnect(page, true);               // "connect here" of a session on another device
//
// `busy` spans one connect, release or delete; every step after a wait goes on only while
// the page is current.

#include <memory>
#include <string>

#include "app/pages/free_tier/state/free_vpn_page_state.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

void startConnect(FreeVpnPageState& page, bool takeover = false);
toolkit::async::Task<void> connectIssuedBody(std::shared_ptr<FreeVpnPageState> page, bool takeover);

// The notifications prompt on request, then the connect when it answers yes.
toolkit::async::Task<void> enableNotificationsAndConnect(std::shared_ptr<FreeVpnPageState> page);

// Ends the running free session: "free_disconnected_ok", or the problem
// "free_connect_unconfirmed" with "free_disconnect_failed".
toolkit::async::Task<void> release(std::shared_ptr<FreeVpnPageState> page);

// Asks for confirmation, then deletes the saved free configuration (ending a running free
// session first) and closes the page with true when it can go back; a failure shows
// "free_unavailable" with "free_delete_failed".
toolkit::async::Task<void> confirmDeleteVpn(std::shared_ptr<FreeVpnPageState> page);

// Stores the Russian entry mode and moves the entry to the city it names; a running free
// session is reconnected through the new entry.
toolkit::async::Task<void> selectRuEntryCityMode(std::shared_ptr<FreeVpnPageState> page, std::string mode);

// The sign-in page; after a sign-in the free page is replaced by a new one with the same
// placement (which captures the new account's scope).
toolkit::async::Task<void> signIn(std::shared_ptr<FreeVpnPageState> page);

}  // namespace korvel::app
