#include "app/services/notifications/blocked_os_notifications.h"

#include "app/services/api/my_api_account_client.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/task.h"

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

// ---- what the blocked sites page and notice read ----

namespace korvel::app {

namespace {

BlockedOsStartPtr& currentSlot() {
  static auto* slot = new BlockedOsStartPtr();  // process-wide, never freed
  return *slot;
}

std::string scopedNotifyKey(const std::string& owner) {
  return std::string(BlockedOsNotifications::kNotifyOwnerKey) + ":" + owner;
}

toolkit::async::Task<bool> readNotificationsOn() {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  if (!scope.token() || scope.owner().empty()) co_return false;
  toolkit::async::Future<std::shared_ptr<Preferences>> gettingPrefs = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await gettingPrefs;
  if (std::optional<bool> scoped = prefs->getBool(scopedNotifyKey(scope.owner()))) co_return *scoped;
  co_return prefs->getBool(BlockedOsNotifications::kNotifyKey).value_or(true);
}

toolkit::async::Task<> storeNotifications(bool on) {
  const AccountRequestScope scope = captureAccountRequestScope(MyApiAccountClient::instance());
  if (!scope.token() || scope.owner().empty()) {
    throw toolkit::async::StateError("Blocked-site notifications are kept only for a signed-in account");
  }
  toolkit::async::Future<std::shared_ptr<Preferences>> gettingPrefs = Preferences::getInstance();
  const std::shared_ptr<Preferences> prefs = co_await gettingPrefs;
  scope.requireCurrent();
  toolkit::async::Future<bool> plain = prefs->setBool(BlockedOsNotifications::kNotifyKey, on);
  toolkit::async::Future<bool> scoped = prefs->setBool(scopedNotifyKey(scope.owner()), on);
  const bool plainKept = co_await plain;
  const bool scopedKept = co_await scoped;
  if (!plainKept || !scopedKept) throw toolkit::async::StateError("Blocked-site notifications could not be stored");
}

}  // namespace

toolkit::async::ValueNotifier<std::string>& BlockedOsNotifications::availability() {
  static auto* notifier = new toolkit::async::ValueNotifier<std::string>("unavailable");  // never freed
  return *notifier;
}

BlockedOsStartPtr BlockedOsNotifications::current() { return currentSlot(); }

toolkit::async::Future<std::vector<BlockedSite>> BlockedOsNotifications::fetch() {
  // No start keeps a history of its own in this build (prepare answers none).
  if (!currentSlot()) availability().setValue("unavailable");
  return toolkit::async::makeReadyFuture(std::vector<BlockedSite>{});
}

toolkit::async::Future<void> BlockedOsNotifications::clear() { return toolkit::async::makeReadyFuture(); }

bool BlockedOsNotifications::isCurrentReceipt(const BlockedOsStartPtr& start) {
  return start != nullptr && start == currentSlot() && !start->retired();
}

toolkit::async::Future<bool> BlockedOsNotifications::notificationsOn() { return readNotificationsOn().future(); }

toolkit::async::Future<void> BlockedOsNotifications::setNotifications(bool on) {
  return storeNotifications(on).future();
}

}  // namespace korvel::app
