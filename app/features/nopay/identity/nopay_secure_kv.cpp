#include "app/features/nopay/identity/nopay_secure_kv.h"

namespace korvel::app {

toolkit::async::Future<std::optional<std::string>> PlatformNopaySecureKv::read(std::string key) {
  return _storage->read(std::move(key)).then([](const std::optional<std::string>& value) {
    return value && !value->empty() ? value : std::optional<std::string>();
  });
}

}  // namespace korvel::app
