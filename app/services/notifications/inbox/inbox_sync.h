#pragma once

// InboxSync: refreshes the inbox's server feeds — the announcements and the server
// notifications of the signed-in account — and hands their unread counts to the inbox's
// unread count (inbox_unread.h), whose listeners (the tray's menu, the badge) then update,
// and their items to InboxItems (the inbox screen's list). A feed that answers nothing keeps
// the count and the items it had; while signed out nothing is fetched and both are cleared.
//
//   co_await InboxSync::refresh();

#include <string>

#include "platform/toolkit/async/future.h"

namespace korvel::app {

class InboxSync {
 public:
  static toolkit::async::Future<void> refresh();
  // The announcements' language for the app's language: "ru" and "zh" as they are, "en" for
  // every other.
  static std::string announcementLanguage(const std::string& appLanguage);
};

}  // namespace korvel::app
