#pragma once

// The home screen's controls of the top bar: the assistant's trigger, a gift button, a
// referral button, the announcements bell and the settings button. The gift button
// (GiftHomeButton), the referral button (ReferralButton) and the bell (AnnouncementBell)
// open their pages themselves, the settings button the settings page through the opener the
// home screen hands in; the assistant's trigger (ZelTrigger) opens and closes the
// assistant's panel.
//
//   PrimaryAppBar::create({.leading = homeAssistantTrigger(), .actions = homeTopBarActions(),
//                          .onTap = collapse})

#include <functional>
#include <string>

#include "platform/toolkit/ui/widgets/framework/stateless_widget.h"

namespace korvel::app {

// Where the top bar's other controls lead (the gift and referral buttons open their pages
// themselves). The settings page is not reached from a bar without the home screen's
// opener: the opener answers false (nothing opened) and counts the request, so a tap is
// never lost silently.
struct HomeTopBarOpeners {
  static bool openSettings();
  // How many times each opener was asked ("assistant", "gifts", ...), for diagnostics.
  static int requests(const std::string& name);
};

// The assistant's trigger (ZelTrigger), scaled down to fit the bar.
toolkit::ui::WidgetPtr homeAssistantTrigger();
// The bar's end, in order: gift, referral, the announcements bell (shown only while signed
// in), settings (the image
// "assets/images/buttons/home/settings.png", 28 by 28 in a 48 by 48 button).
toolkit::ui::WidgetList homeTopBarActions();
// The same with the settings button opening the settings page through `openSettings` (the
// home screen's opener); HomeTopBarOpeners::openSettings without one.
toolkit::ui::WidgetList homeTopBarActions(std::function<void()> openSettings);

}  // namespace korvel::app
