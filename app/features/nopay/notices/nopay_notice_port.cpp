#include "app/features/nopay/notices/nopay_notice_port.h"

#include <algorithm>
#include <cctype>

#include "app/services/notifications/notifier/local_notifier.h"
#include "app/services/preferences/preferences.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace {

bool isTrialId(const std::string& text) {
  return !text.empty() && text.size() <= PrefsNopayAskedStore::kMaxLength &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

toolkit::async::Task<void> saveTask(std::string trialId) {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  co_await prefs->setString(PrefsNopayAskedStore::kKey, std::move(trialId));
}

toolkit::async::Task<std::optional<std::string>> lastTask() {
  std::shared_ptr<Preferences> prefs = co_await Preferences::getInstance();
  std::optional<std::string> stored = prefs->getString(PrefsNopayAskedStore::kKey);
  if (!stored || !isTrialId(*stored)) co_return std::nullopt;
  co_return stored;
}

}  // namespace

toolkit::async::Future<bool> LocalNopayNoticePort::request() {
  return LocalNotifier::requestPermission().then(
      [](NotificationPermission permission) { return permission == NotificationPermission::granted; });
}

toolkit::async::Future<void> PrefsNopayAskedStore::save(std::string trialId) { return saveTask(std::move(trialId)); }

toolkit::async::Future<std::optional<std::string>> PrefsNopayAskedStore::last() { return lastTask(); }

}  // namespace korvel::app
