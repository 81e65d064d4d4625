// Telling the user that the tunnel of the running service was stopped because the service is
// no longer in the account (a reconnect confirmed it with a second read): a desktop
// notification, shown only while the account the reconnect ran for is still signed in.

#include "app/services/api/my_api.h"
#include "app/services/connection/reconnect/reconnect_call.h"
#include "app/services/notifications/notifier/local_notifier.h"

namespace korvel::app::reconnect {

namespace {

constexpr const char* kTitle = "KorvelVPN";
constexpr const char* kTextKey = "reconnect_service_gone";
constexpr int kNotificationId = 92020;

}  // namespace

void tellServiceGone(const ReconnectCall& call) {
  LocalNotifier::showNow({.text = MyAPI::tr(kTextKey),
                          .title = kTitle,
                          .id = kNotificationId,
                          .payload = "home",
                          .language = MyAPI::languageCode(),
                          .scope = call.scope})
      .ignore();
}

}  // namespace korvel::app::reconnect
