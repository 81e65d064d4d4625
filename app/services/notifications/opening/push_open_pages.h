#pragma once

// What opening a push message reaches outside the notifications services: the main window,
// the root navigator's current screen, the server notifications and announcements stores,
// the app badge and the notice sheets. The program's wiring fills them (app/main); an empty
// entry is a page or store this build does not have yet, and what needs it is skipped.

#include <functional>
#include <optional>
#include <string>

#include "app/services/notifications/opening/offers/notice_offer.h"
#include "lib/time/clock.h"
#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

// The notice a push message shows in the notice sheet.
struct PushNotice {
  std::string title;  // "KorvelVPN" when the message had none
  std::string body;
  std::string source = "push";
  std::optional<time::WallTime> time;
};

struct PushOpenPages {
  using Context = toolkit::ui::BuildContext;
  template <class T = void>
  using Future = toolkit::async::Future<T>;

  // The desktop tray is supported and initialised; then showWindow shows and focuses the
  // main window.
  std::function<bool()> trayReady;
  std::function<Future<>()> showWindow;
  // The current screen of the app's root navigator; null while it has none. Read again after
  // every wait: a screen that went is null.
  std::function<Context*()> currentScreen;

  // A forced refresh of the server notifications, and the marks made after it.
  std::function<Future<>()> refreshServerNotifications;
  std::function<Future<>(std::string notificationId)> markServerNotificationRead;
  std::function<Future<>(std::string title, std::string body)> markServerNotificationReadByText;
  std::function<Future<>()> assertAppBadge;

  // A forced refresh of the announcements; then, when one with the slug exists and a screen
  // is still shown, it is opened. Answers whether it was.
  std::function<Future<bool>(std::string slug)> openAnnouncementBySlug;
  // The support page for in-app support about a connection problem (route "support");
  // completes when it is closed.
  std::function<Future<>(Context&)> openSupport;
  // Whether a payload confirms an assistant proposal, and the notice that confirms it.
  std::function<bool(const std::string& payload)> isAgentConfirm;
  std::function<Future<>(Context&, PushNotice, std::string payload)> showAgentConfirm;
  std::function<Future<>(Context&, PushNotice, NoticeOffer)> showNoticeOffer;
  // The text notice of kind "news" or "reminder".
  std::function<Future<>(Context&, PushNotice, std::string kind)> showText;
};

}  // namespace korvel::app
