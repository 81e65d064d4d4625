#include "app/main/late_plugins.h"

namespace korvel::app {

using toolkit::async::Future;

namespace {

template <class T>
Future<T> missingStore() {
  return toolkit::async::makeFailedFuture<T>(
      std::make_exception_ptr(plugins::SecureStorageException("the secure storage plugin is not registered")));
}

}  // namespace

std::shared_ptr<plugins::SecureStorage> LateSecureStorage::target() const { return _registry.get<plugins::SecureStorage>(); }

Future<std::optional<std::string>> LateSecureStorage::read(std::string key) {
  if (auto store = target()) return store->read(std::move(key));
  return missingStore<std::optional<std::string>>();
}

Future<void> LateSecureStorage::write(std::string key, std::string value) {
  if (auto store = target()) return store->write(std::move(key), std::move(value));
  return missingStore<void>();
}

Future<void> LateSecureStorage::deleteKey(std::string key) {
  if (auto store = target()) return store->deleteKey(std::move(key));
  return missingStore<void>();
}

Future<bool> LateSecureStorage::containsKey(std::string key) {
  if (auto store = target()) return store->containsKey(std::move(key));
  return missingStore<bool>();
}

Future<std::map<std::string, std::string>> LateSecureStorage::readAll() {
  if (auto store = target()) return store->readAll();
  return missingStore<std::map<std::string, std::string>>();
}

Future<bool> LateUrlLauncher::canLaunch(std::string url) {
  if (auto launcher = _registry.get<plugins::UrlLauncher>()) return launcher->canLaunch(std::move(url));
  return toolkit::async::makeReadyFuture(false);
}

Future<bool> LateUrlLauncher::launch(std::string url) {
  if (auto launcher = _registry.get<plugins::UrlLauncher>()) return launcher->launch(std::move(url));
  return toolkit::async::makeReadyFuture(false);
}

}  // namespace korvel::app
