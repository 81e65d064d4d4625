#include "app/main/notification_opener.h"

#include "app/features/nopay/notices/nopay_end_notices.h"
#include "app/services/account/login_approval_push.h"
#include "app/services/notifications/targets/change_ip_target.h"
#include "app/services/notifications/reminders/reminder_plan.h"
#include "app/services/notifications/targets/push_target.h"
#include "app/services/notifications/targets/renewal_target.h"

namespace korvel::app {

namespace {

template <class F, class... Args>
void maybe(const F& fn, Args&&... args) {
  if (fn) fn(std::forward<Args>(args)...);
}

void openReminder(const NotificationOpenHooks& hooks, const std::string& payload, std::optional<int> id) {
  if (!hooks.hasRootNavigator || !hooks.hasRootNavigator()) return;
  std::optional<LoggedReminder> reminder;
  if (id && hooks.findReminder) reminder = hooks.findReminder(*id);
  if (reminder) maybe(hooks.markRead, *reminder);
  if (!hooks.rootNavigatorLive || !hooks.rootNavigatorLive()) return;
  switch (reminderTapAction(reminder.has_value(), payload)) {
    case ReminderTapAction::showTextWithCheckout:
      maybe(hooks.showTextWithCheckout, *reminder, payload);
      break;
    case ReminderTapAction::showText:
      maybe(hooks.showText, *reminder);
      break;
    case ReminderTapAction::nothing:
      break;
  }
}

}  // namespace

void openFromNotification(const NotificationOpenHooks& hooks, const std::string& payload, std::optional<int> id) {
  if (hooks.trayReady && hooks.trayReady()) maybe(hooks.showWindow);
  if (std::optional<std::string> kind = NopayEndNotices::kindOf(payload)) {
    maybe(hooks.nopayEndTapped, *kind);
    return;
  }
  if (std::optional<std::string> code = loginApprovalCodeOf(payload)) {
    maybe(hooks.openLoginApproval, *code);
    return;
  }
  if (payload.starts_with(kPushTargetPrefix)) {
    maybe(hooks.openLocalTarget, payload);
    return;
  }
  const json::Json opened = {{"payload", payload}};
  maybe(hooks.reportOpened, opened, std::string("local"));
  if (std::optional<std::string> serviceId = change_ip_target::changeIpServiceId(payload)) {
    maybe(hooks.enqueueChangeIp, *serviceId);
    return;
  }
  if (std::optional<std::string> serviceId = renewal_target::renewalServiceId(payload)) {
    maybe(hooks.reportGiftRenewTap, opened, *serviceId);
    maybe(hooks.enqueueRenewal, *serviceId, renewal_target::renewalWantsAutorenew(opened));
    return;
  }
  openReminder(hooks, payload, id);
}

}  // namespace korvel::app
