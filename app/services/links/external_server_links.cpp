#include "app/services/links/external_server_links.h"

#include "platform/toolkit/async/task.h"

namespace korvel::app {

using toolkit::async::Future;
using toolkit::async::Task;

namespace {

Task<std::optional<std::string>> readPending(std::shared_ptr<plugins::SecureStorage> storage) {
  if (!storage) co_return std::nullopt;
  try {
    co_return co_await storage->read(ExternalServerLinks::kStorageKey);
  } catch (...) {
    co_return std::nullopt;
  }
}

Task<> deletePending(std::shared_ptr<plugins::SecureStorage> storage) {
  if (!storage) co_return;
  try {
    co_await storage->deleteKey(ExternalServerLinks::kStorageKey);
  } catch (...) {
  }
}

}  // namespace

ExternalServerLinks& ExternalServerLinks::instance() {
  static auto* links = new ExternalServerLinks;
  return *links;
}

Future<std::optional<std::string>> ExternalServerLinks::pending() { return readPending(_storage).future(); }

Future<void> ExternalServerLinks::clear() {
  pendingPayload.setValue(std::nullopt);
  return deletePending(_storage).future();
}

}  // namespace korvel::app
