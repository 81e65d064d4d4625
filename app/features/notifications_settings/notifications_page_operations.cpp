// What the notifications page does: load the account's settings and the permission, save a
// change, ask for the permission, send a test notification. Each step captures what it must
// still find current after its waits; a result that arrives too late is dropped unseen.

#include <exception>
#include <string>
#include <utility>

#include "app/features/notifications_settings/notifications_page_state.h"
#include "app/services/checkout/free_upsell_loader.h"
#include "app/services/connection/free/free_vpn_connection.h"
#include "app/services/notifications/push/push_permission_gate.h"
#include "app/services/notifications/push/push_registrar.h"
#include "app/services/notifications/settings/notification_settings_store.h"
#include "app/services/quality/interactions/app_action_events.h"

namespace korvel::app::notifications_page {

namespace {

using toolkit::async::Future;
using toolkit::async::Task;

std::string permissionName(NotificationPermission permission) {
  switch (permission) {
    case NotificationPermission::granted:
      return "granted";
    case NotificationPermission::denied:
      return "denied";
    case NotificationPermission::unknown:
      break;
  }
  return "unknown";
}

}  // namespace

std::function<Future<bool>()> NotificationsPageState::_releaseFreeSession = &FreeVpnConnection::release;

void NotificationsPageState::_load() { _performLoad(self()).ignore(); }
void NotificationsPageState::_update(NotificationSettings settings) { _performUpdate(self(), std::move(settings)).ignore(); }
void NotificationsPageState::_requestPermission() { _performRequestPermission(self()).ignore(); }
void NotificationsPageState::_openSystemSettings() { _performOpenSystemSettings(self()).ignore(); }
void NotificationsPageState::_sendTest() { _performSendTest(self()).ignore(); }
void NotificationsPageState::_enableAllForFree() { _performEnableAllForFree(self()).ignore(); }

Task<> NotificationsPageState::_performLoad(Self self) {
  const ReminderAccountScope scope = ReminderAccount::capture();
  const int generation = ++self->_generation;
  NotificationSettings settings;
  try {
    Future<NotificationSettings> loading = NotificationSettingsStore::load(scope);
    settings = co_await loading;
  } catch (...) {
    // The store answers the defaults for what it cannot read; so does the page.
    settings = NotificationSettings();
  }
  if (!self->_owns(scope, generation)) co_return;
  NotificationPermission permission = NotificationPermission::unknown;
  try {
    Future<NotificationPermission> asking = LocalNotifier::checkPermission();
    permission = co_await asking;
  } catch (...) {
    permission = NotificationPermission::unknown;
  }
  if (!self->_owns(scope, generation)) co_return;
  // The free tier is asked only while a free session runs; nothing known about it leaves
  // its condition as it is.
  std::optional<FreeVpnCapabilities> free;
  if (_freeTunnelRunning()) {
    Task<std::optional<FreeVpnCapabilities>> reading = _freeCapabilities(std::nullopt);
    free = co_await reading;
    if (!self->_owns(scope, generation)) co_return;
  }
  self->setState([&] {
    self->_settings = settings;
    self->_permission = permission;
    self->_freeUnlockedByPaid = free && free->limits && free->limits->freeUnlockedByPaid;
    self->_loading = false;
  });
}

Task<> NotificationsPageState::_performUpdate(Self self, NotificationSettings settings) {
  const NoticeOrigin origin = NoticeOrigin::capture();
  const CapturedRoute route = self->_captureRoute();
  const ReminderAccountScope scope = ReminderAccount::capture();
  const int generation = ++self->_generation;
  if (!scope.mayStore() || !self->mounted()) co_return;

  const NotificationSettings before = self->_settings;
  self->setState([&] {
    self->_settings = settings;
    self->_saving = true;
  });
  bool saved = false;
  try {
    Future<bool> saving = NotificationSettingsStore::save(settings, /*push=*/true, scope);
    saved = co_await saving;
  } catch (...) {
    saved = false;
  }
  if (!self->_owns(scope, generation)) co_return;
  self->_saving = false;
  if (!origin.isCurrent()) co_return;

  if (!saved) {
    // The switches keep showing what the user chose; the red line says it was not kept.
    self->_saveError(origin, route, "notification_settings_save_failed");
    co_return;
  }
  // The reminder scheduler hears of the save through the store's revision and plans anew.
  AppActionEvents::notificationSettings(before, settings);
  if (!settings.allEnabledForFree() && self->_freeConditionHolds()) _releaseFreeSession().ignore();
}

Task<> NotificationsPageState::_performRequestPermission(Self self) {
  const NoticeOrigin origin = NoticeOrigin::capture();
  const CapturedRoute route = self->_captureRoute();
  const ReminderAccountScope scope = ReminderAccount::capture();
  const int generation = ++self->_generation;
  if (!scope.mayStore() || !self->mounted()) co_return;
  const auto stillOwned = [&] { return self->_owns(scope, generation) && origin.isCurrent() && route.isCurrent(); };

  const NotificationSettings kept = self->_settings;
  NotificationPermission permission = NotificationPermission::unknown;
  try {
    Future<NotificationPermission> asking = LocalNotifier::requestPermission();
    permission = co_await asking;
  } catch (...) {
    permission = NotificationPermission::unknown;
  }
  if (!stillOwned()) co_return;

  Future<void> marking = PushPermissionGate::markAsked();
  co_await marking;
  if (!stillOwned()) co_return;

  const NotificationSettings asked = kept.copyWith({.permissionRequested = true});
  self->setState([&] { self->_saving = true; });
  bool saved = false;
  try {
    Future<bool> saving = NotificationSettingsStore::save(asked, /*push=*/true, scope);
    saved = co_await saving;
  } catch (...) {
    if (self->_owns(scope, generation)) self->_saving = false;
    throw;
  }
  if (self->_owns(scope, generation)) self->_saving = false;
  if (!stillOwned()) co_return;

  if (!saved) {
    self->_saveError(origin, route, "notification_permission_save_failed");
    co_return;
  }
  if (permission == NotificationPermission::granted && route.isCurrent()) PushRegistrar::registerIfSignedIn().ignore();
  AppActionEvents::setting("notifications_permission", permissionName(permission));
  self->setState([&] {
    self->_permission = permission;
    // What was stored, so that the next change does not write the ask back out.
    self->_settings = asked;
  });
  if (permission == NotificationPermission::denied && route.isCurrent()) self->_openSystemSettings();
}

Task<> NotificationsPageState::_performOpenSystemSettings(Self self) {
  // This desktop has no settings page of its own for the app's notifications: nothing opens
  // while the page's route is current, and nothing at all once it is not.
  if (!self->mounted() || !self->_captureRoute().isCurrent()) co_return;
}

Task<> NotificationsPageState::_performSendTest(Self self) {
  const NoticeOrigin origin = NoticeOrigin::capture();
  const CapturedRoute route = self->_captureRoute();
  const int generation = self->_generation;
  const std::optional<std::string> errorToken =
      self->_errorRecord ? std::optional<std::string>(self->_errorRecord->token) : std::nullopt;
  if (!route.isCurrent()) co_return;

  try {
    Future<void> showing = LocalNotifier::showNow(self->_text("notifications_test_body"),
                                                  self->_text("notifications_test_title"));
    co_await showing;
  } catch (...) {
    // The desktop refused it: the error, if any, stays.
    co_return;
  }
  if (!self->mounted() || !origin.isCurrent() || !route.isCurrent() || self->_generation != generation) co_return;
  const std::optional<std::string> nowToken =
      self->_errorRecord ? std::optional<std::string>(self->_errorRecord->token) : std::nullopt;
  if (nowToken != errorToken) co_return;
  self->setState([&] {
    self->_errorText.reset();
    self->_errorRecord.reset();
  });
}

Task<> NotificationsPageState::_performEnableAllForFree(Self self) {
  Future<void> updating = _performUpdate(self, self->_settings.withAllEnabledForFree());
  co_await updating;
  if (!self->mounted() || self->_permission == NotificationPermission::granted) co_return;
  Future<void> asking = _performRequestPermission(self);
  co_await asking;
}

}  // namespace korvel::app::notifications_page
