#pragma once

// NopaySecureKv: reads of the test drive's secure-storage entries. An absent entry and an
// empty text both read as none. PlatformNopaySecureKv reads the platform's secure storage.

#include <memory>
#include <optional>
#include <string>

#include "platform/plugins/secure_storage/secure_storage.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class NopaySecureKv {
 public:
  virtual ~NopaySecureKv() = default;
  virtual toolkit::async::Future<std::optional<std::string>> read(std::string key) = 0;
};

class PlatformNopaySecureKv final : public NopaySecureKv {
 public:
  explicit PlatformNopaySecureKv(std::shared_ptr<plugins::SecureStorage> storage) : _storage(std::move(storage)) {}

  toolkit::async::Future<std::optional<std::string>> read(std::string key) override;

 private:
  std::shared_ptr<plugins::SecureStorage> _storage;
};

}  // namespace korvel::app
