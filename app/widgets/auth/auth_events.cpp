/*
 * Forwards screen views and failures to AppActionEvents, passing each failure reason through
 * reasonOf first.
 */
#include "app/widgets/auth/auth_events.h"

#include "app/services/quality/interactions/app_action_events.h"
#include "lib/text/utf8.h"

namespace korvel::app {

void AuthEvents::screenView(const std::string& screen) {
  AppActionEvents::send("screen_view", {{"screen", screen}}, true);
}

void AuthEvents::failed(const std::string& event, const std::string& method, std::string_view reason) {
  AppActionEvents::send(event, {{"method", method}, {"reason", reasonOf(reason)}}, true);
}

std::string AuthEvents::reasonOf(std::string_view reason) {
  if (reason.empty()) return "unknown";
  // Cut by code points, not bytes, so a multi-byte character is never split.
  return std::string(text::firstCodePoints(reason, kMaxReasonLength));
}

}  // namespace korvel::app
