#include "app/services/local_stores/service_history_cache.h"

#include "app/services/call_results/account_revision.h"
#include "app/services/local_stores/local_store_context.h"

namespace korvel::app {
namespace {

std::string accountPrefix(const AccountRequestScope& scope) {
  return std::to_string(scope.expectedAccountRevision()) + "|" + scope.owner() + "|";
}

}  // namespace

ServiceHistoryCache& ServiceHistoryCache::instance() {
  static auto* cache = new ServiceHistoryCache();
  return *cache;
}

std::string ServiceHistoryCache::keyOf(const AccountRequestScope& scope, const std::string& languageCode) {
  return accountPrefix(scope) + languageCode;
}

void ServiceHistoryCache::write(const AccountRequestScope& scope, const std::string& languageCode,
                                std::vector<json::Json> items) {
  if (!scope.isCurrentNativeSession()) return;
  listen();
  _entry = Entry{keyOf(scope, languageCode), std::make_shared<const std::vector<json::Json>>(std::move(items))};
}

std::optional<ServiceHistoryCache::Items> ServiceHistoryCache::read(const AccountRequestScope& scope,
                                                                    const std::string& languageCode) {
  if (!scope.isCurrentNativeSession() || !_entry) return std::nullopt;
  if (_entry->key == keyOf(scope, languageCode)) return _entry->items;
  // Another language of the same account stays for when the language comes back.
  if (!_entry->key.starts_with(accountPrefix(scope))) _entry.reset();
  return std::nullopt;
}

void ServiceHistoryCache::clear() { _entry.reset(); }

void ServiceHistoryCache::listen() {
  if (_listening) return;
  AccountRevision* revision = LocalStoreContext::get().accountRevision;
  if (!revision) return;
  _listening = true;
  _revisionListener = revision->addScopedListener([this] { clear(); });
}

}  // namespace korvel::app
