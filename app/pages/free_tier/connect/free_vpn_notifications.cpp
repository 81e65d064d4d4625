/*
 * Decides whether a free connect may go on, as a chain of early exits: a paid unlock passes at
 * once, then the stored settings, the system permission and the backend's reason are combined into
 * one verdict per channel. When a channel is off, the backend requires notifications or the caller
 * forces it, the dialog asks. A yes leads to the permission request and then the save. Each wait
 * before the save is followed by a check that the page is still current, and a page that is not
 * gets no problem set on it.
 */
#include "app/pages/free_tier/connect/free_vpn_notifications.h"

#include <optional>
#include <string>
#include <utility>

#include "app/pages/free_tier/connect/free_vpn_upgrade.h"
#include "app/services/notifications/free_tier/free_notifications_enable.h"
#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/notifications/scope/reminder_account.h"
#include "app/services/notifications/settings/notification_settings.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/widgets/free/notifications_required/free_notifications_required_dialog.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

constexpr const char* kRequired = "free_notifications_required";

bool oneOf(const std::string& value, std::initializer_list<const char*> options) {
  for (const char* option : options) {
    if (value == option) return true;
  }
  return false;
}

bool pushOn(const NotificationSettings& settings) {
  return settings.enabled() && settings.categories().size() == 4;
}

void require(const std::shared_ptr<FreeVpnPageState>& page) {
  page->update([&] { page->_setProblem(FreeVpnError{.reason = kRequired}); });
}

}  // namespace

Task<bool> ensureFreeNotificationsOrPrompt(std::shared_ptr<FreeVpnPageState> page, bool forcePrompt) {
  // A copy, so a load that replaces the page's capabilities during one of the waits cannot change
  // the verdict halfway through.
  const std::optional<FreeVpnCapabilities> capabilities = page->capabilities;
  if (capabilities && capabilities->limits && capabilities->limits->freeUnlockedByPaid) co_return true;

  // Captured before the first wait and used again for the save at the end, so both the reading and
  // the writing name the account the check began with.
  const ReminderAccountScope reminders = ReminderAccount::capture();
  Future<NotificationSettings> loading = NotificationSettingsStore::load(reminders);
  const NotificationSettings settings = co_await loading;
  if (!page->current()) co_return false;

  NotificationPermission permission = NotificationPermission::granted;
  try {
    Future<NotificationPermission> checking = LocalNotifier::checkPermission();
    permission = co_await checking;
  } catch (...) {
    // A permission check that throws counts as granted: only a definite denial turns push off, so
    // a failing query does not block the connect.
    permission = NotificationPermission::granted;
  }
  if (!page->current()) co_return false;

  // Once the page has confirmed a save, the reason is ignored, as these capabilities may still
  // describe the state before it; otherwise the dialog would come back on the next connect.
  const std::string reason =
      page->notificationsConfirmed || !capabilities ? std::string()
                                                    : capabilities->notificationsMissingReason.value_or("");
  // Both sides must agree for a channel to count as on. With everything on locally and the reason
  // "email_disabled", push stays true and email turns false, so the dialog shows with only e-mail
  // drawn off.
  const bool push = pushOn(settings) && permission != NotificationPermission::denied &&
                    !oneOf(reason, {"push_disabled", "push_token_retired", "push_permission_denied"});
  const bool email = settings.emailEnabled() && !oneOf(reason, {"email_disabled", "email_unsubscribed"});
  const bool required = !page->notificationsConfirmed && capabilities && capabilities->notificationsRequired;
  if (!forcePrompt && push && email && !required) co_return true;

  // The dialog's callbacks hold the page weakly: they do nothing once it is gone and do not keep
  // it alive.
  std::weak_ptr<FreeVpnPageState> weak = page;
  FreeNotificationsRequiredDialogProps props{
      .pushEnabled = push && !forcePrompt,
      .emailEnabled = email && !forcePrompt,
      .onEnable = [] {},
      .onShared =
          [weak] {
            if (auto alive = weak.lock()) upgrade(*alive, true, "notif_dialog_shared");
          },
      .onPersonal =
          [weak] {
            if (auto alive = weak.lock()) upgradePersonal(*alive, "notif_dialog_personal");
          },
      .upsell = page->_upsell()};
  Future<std::optional<bool>> showing = showFreeNotificationsRequiredDialog(page->context(), std::move(props));
  const std::optional<bool> answer = co_await showing;
  if (!page->current()) co_return false;
  // A dismissed dialog gives no value and counts as a no, like an explicit false.
  if (answer != true) {
    require(page);
    co_return false;
  }

  Task<bool> asking = requestFreeNotificationPermission();
  const bool allowed = co_await asking;
  if (!allowed) {
    if (page->current()) require(page);
    co_return false;
  }

  std::optional<int> revision;
  if (page->scope) revision = page->scope->expectedAccountRevision();
  Task<NotificationSettings> saving = saveFreeNotificationsEnabled(settings, reminders, revision);
  co_await saving;
  // Reached only when the save did not throw. The flag is set on a mounted page even if it is no
  // longer current, while the result still stops the connect in that case.
  if (page->mounted()) page->notificationsConfirmed = true;
  co_return page->current();
}

}  // namespace korvel::app
