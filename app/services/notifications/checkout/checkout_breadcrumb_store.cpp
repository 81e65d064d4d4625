/*
 * Keeps one breadcrumb per account as a JSON document that names its owner, and reads it back only
 * when that owner matches the scope. The public calls hand their arguments by value to coroutines,
 * which do the preference work inside ReminderOwnedPreferences::run. An empty optional from run
 * means the operation gave no value: save turns that into false, load into none, and clear ignores
 * it.
 */
#include "app/services/notifications/checkout/checkout_breadcrumb_store.h"

#include <memory>
#include <string>

#include "app/services/notifications/scope/reminder_owned_preferences.h"
#include "app/services/preferences/preferences.h"
#include "lib/json/reader.h"
#include "platform/toolkit/async/task.h"

namespace korvel::app {

namespace async = toolkit::async;
using async::Future;
using async::Task;
using Crumb = std::optional<CheckoutBreadcrumb>;

namespace {

// A breadcrumb document is a few hundred bytes.
constexpr std::size_t kMaxStoredBytes = 16 * 1024;

std::string keyFor(const ReminderAccountScope& scope) { return scope.key(CheckoutBreadcrumbStore::kPreferenceKey); }

Crumb readStored(const Preferences& prefs, const ReminderAccountScope& scope) {
  const std::optional<std::string> text = prefs.getString(keyFor(scope));
  if (!text || text->empty()) return std::nullopt;
  const std::optional<json::Json> document = json::readBounded(*text, kMaxStoredBytes);
  if (!document || !document->is_object()) return std::nullopt;
  const auto owner = document->find("owner");
  // The owner is compared even though the key already comes from the scope: a document naming
  // owner "7" gives none to a scope of owner "8".
  if (owner == document->end() || !owner->is_string() || owner->get<std::string>() != scope.owner()) return std::nullopt;
  const auto checkout = document->find("checkout");
  if (checkout == document->end() || !checkout->is_object()) return std::nullopt;
  return CheckoutBreadcrumb::fromJson(*checkout);
}

Task<bool> saveTask(CheckoutBreadcrumb breadcrumb, ReminderAccountScope scope) {
  const json::Json document{{"owner", scope.owner()}, {"checkout", breadcrumb.toJson()}};
  // The callback owns its key and text, so it refers to nothing in this coroutine when it runs.
  Future<std::optional<bool>> writing = ReminderOwnedPreferences::run<bool>(
      scope, [key = keyFor(scope), text = document.dump()](std::shared_ptr<Preferences> prefs) {
        return prefs->setString(key, text);
      });
  const std::optional<bool> kept = co_await writing;
  co_return kept.value_or(false);
}

Task<Crumb> loadTask(ReminderAccountScope scope) {
  try {
    Future<std::optional<Crumb>> reading = ReminderOwnedPreferences::run<Crumb>(
        scope, [scope](std::shared_ptr<Preferences> prefs) { return async::makeReadyFuture(readStored(*prefs, scope)); });
    const std::optional<Crumb> stored = co_await reading;
    // There are two layers: the outer is empty when run gave nothing, the inner when readStored
    // found no usable breadcrumb. Both reach the caller as none.
    if (!stored) co_return std::nullopt;
    co_return *stored;
  } catch (...) {
    // Loading alone turns an exception into an ordinary answer; saveTask and clearTask have no
    // such catch.
    co_return std::nullopt;
  }
}

Task<void> clearTask(ReminderAccountScope scope) {
  Future<std::optional<bool>> removing = ReminderOwnedPreferences::run<bool>(
      scope, [key = keyFor(scope)](std::shared_ptr<Preferences> prefs) { return prefs->remove(key); });
  (void)co_await removing;
}

}  // namespace

Future<bool> CheckoutBreadcrumbStore::save(CheckoutBreadcrumb breadcrumb, ReminderAccountScope scope) {
  return saveTask(std::move(breadcrumb), std::move(scope));
}

Future<Crumb> CheckoutBreadcrumbStore::load(ReminderAccountScope scope) { return loadTask(std::move(scope)); }

Future<void> CheckoutBreadcrumbStore::clear(ReminderAccountScope scope) { return clearTask(std::move(scope)); }

}  // namespace korvel::app
