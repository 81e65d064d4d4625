#pragma once

// What a notification carries besides its texts: the one "Pay" button of a notification
// that opens a renewal, in the notification's language, and the action button of a
// block-rule notice.
//
//   std::optional<plugins::NotificationButton> b = reminderButton("service_renewal:42", shown, "de");
//   // b->label == "Bezahlen", b->argument == shown

#include <optional>
#include <string>
#include <string_view>

#include "app/services/notifications/blocked/custody/blocked_os_notice.h"
#include "platform/plugins/local_notifications/local_notifications.h"

namespace korvel::app::notifier {

// The given language when it is one of the app's languages, "en" for any other; none: the
// app's current language.
std::string notificationLanguage(const std::optional<std::string>& language);

// The "Pay" label in that language; "Pay" for a language without one.
std::string payLabel(std::string_view language);

// A "Pay" button whose argument is the payload as shown, when the notification's own
// payload names a renewal; none otherwise.
std::optional<plugins::NotificationButton> reminderButton(std::string_view payload, std::string shownPayload,
                                                          std::string_view language);

// The notice's one button: its action title, with its payload as the argument.
plugins::NotificationButton blockedNoticeButton(const BlockedOsNotice& notice);

}  // namespace korvel::app::notifier
