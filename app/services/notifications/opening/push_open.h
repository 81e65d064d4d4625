#pragma once

// PushOpen: opening what a push message points to, in this order: a sign-in to approve, a
// "vpn:" target (the VPN open action), a change of IP, a renewal; then, on the root
// navigator's current screen, support for a ticket, an announcement by its slug, or the
// message's text as one notice (an assistant confirmation, a notice offer, a checkout notice
// or plain text). The main window comes forward first. Every target is read by the target
// grammar (targets/) before anything opens; a text that is not a target opens nothing of
// its kind and the next kind is tried.
//
//   PushOpen::setPages(defaultPushOpenPages());   // the program's wiring
//   co_await PushOpen::open(message);
//   PushOpen::openLocalTarget(payload);           // a "push_target_v1:" local notification
//   PushOpen::reportOpened({{"payload", payload}}, "local");   // "push_opened" {kind, source}

#include <optional>
#include <string>

#include "app/services/notifications/opening/push_message.h"
#include "app/services/notifications/opening/push_open_pages.h"
#include "lib/json/json.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class PushOpen {
 public:
  static constexpr const char* kOpenedEvent = "push_opened";
  static constexpr const char* kLoginApprovalEvent = "login_approval_push_opened";
  static constexpr const char* kDefaultTitle = "KorvelVPN";

  // There is no push token source on this platform (no token is registered): completes at
  // once.
  static toolkit::async::Future<void> start() { return toolkit::async::makeReadyFuture(); }
  static toolkit::async::Future<void> open(PushMessage message);
  // Opens a parsed "push_target_v1:" payload like a received message (reported with the
  // source "local"); nothing for any other text.
  static toolkit::async::Future<void> openLocalTarget(const std::string& payload);
  // Records the user action "push_opened" with {"kind": openedKind(data), "source": source}.
  static void reportOpened(const json::Json& data, const std::string& source);

  // "login_approval", "vpn", "change_ip", "renewal", "agent_confirm", "announcement",
  // "support", the payload itself for "catalog", "checkout" and "home", "other" for any
  // other payload and "text" when it is empty.
  static std::string openedKind(const json::Json& data);
  // The trimmed payload is "catalog", "checkout" or "checkout:" and more.
  static bool isCheckout(const json::Json& data);
  static std::optional<std::string> announcementSlug(const json::Json& data);
  // The device-link code of a trimmed "login_approval:" payload.
  static std::optional<std::string> loginApprovalCode(const json::Json& data);

  static void setPages(PushOpenPages pages);
  static const PushOpenPages& pages();
};

}  // namespace korvel::app
