#pragma once

// offerAnnouncementPopupWhenLoaded: what the home screen calls when it starts and after an
// account change. It restores the inbox's two stores from their slots and refreshes them;
// once the signed-in account's announcements have loaded (the slot of the
// last start, then a refresh that the 120 s throttle may skip), and while that account is
// still signed in and unchanged and the screen still shown, the due announcement is offered
// as the pop-up (maybeShowAnnouncementPopup). Signed out it does nothing.
//
//   offerAnnouncementPopupWhenLoaded(context()).ignore();

#include "platform/toolkit/async/future.h"

namespace korvel::toolkit::ui {
class BuildContext;
}

namespace korvel::app {

toolkit::async::Future<void> offerAnnouncementPopupWhenLoaded(toolkit::ui::BuildContext& home);

}  // namespace korvel::app
