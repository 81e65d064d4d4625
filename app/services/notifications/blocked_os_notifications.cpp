/*
 * Sets the flags of a notice start: didReady marks it ready only while it is not retired, and
 * retire leaves an earlier ready flag as it was. Both accept the null start that prepare answers.
 */
#include "app/services/notifications/blocked_os_notifications.h"

namespace korvel::app {

BlockedOsStartPtr BlockedOsNotifications::prepare(const AccountRequestScope& scope, std::function<bool()> current,
                                                  const std::string& envelopeText, const std::string& serviceId) {
  (void)scope;
  (void)current;
  (void)envelopeText;
  (void)serviceId;
  return nullptr;  // no authorisation binding for reminders is kept in this build
}

void BlockedOsNotifications::retire(const BlockedOsStartPtr& start) {
  if (start) start->_retired = true;
}

void BlockedOsNotifications::didReady(const BlockedOsStartPtr& start) {
  if (start && !start->_retired) start->_ready = true;
}

}  // namespace korvel::app
