#pragma once

// ExternalServerLinks: the pending outside-server import link. The payload of the latest
// accepted link is kept in secure storage under "external_server_pending_v1" until it has
// been shown, and published on `pendingPayload`.
//
//   ExternalServerLinks::instance().pendingPayload.addListener([] { ... });
//   std::optional<std::string> p = co_await ExternalServerLinks::instance().pending();
//   co_await ExternalServerLinks::instance().clear();

#include <memory>
#include <optional>
#include <string>

#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"
#include "platform/toolkit/async/value_notifier.h"

namespace korvel::app {

class ExternalServerLinks {
 public:
  static constexpr const char* kStorageKey = "external_server_pending_v1";

  static ExternalServerLinks& instance();

  // The store the payload lives in; without one nothing is stored.
  void configure(std::shared_ptr<plugins::SecureStorage> storage) { _storage = std::move(storage); }

  // The stored payload, or none (also when the store fails).
  toolkit::async::Future<std::optional<std::string>> pending();
  // Empties the notifier and deletes the stored payload; a failing delete is ignored.
  toolkit::async::Future<void> clear();

  toolkit::async::ValueNotifier<std::optional<std::string>> pendingPayload;

 private:
  std::shared_ptr<plugins::SecureStorage> _storage;
};

}  // namespace korvel::app
