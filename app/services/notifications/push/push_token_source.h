#pragma once

// FirebasePushTokenSource: the push-service client that would hand out this device's push
// token. This platform has no push service: the source exists (the registrar creates it on
// first use, as every platform does) but answers no token and is never asked for one.

#include <optional>
#include <string>

namespace korvel::app {

class FirebasePushTokenSource {
 public:
  // Created on first use, never freed.
  static FirebasePushTokenSource& instance();
  static bool created();

  std::optional<std::string> token() const { return std::nullopt; }

 private:
  FirebasePushTokenSource() = default;
};

}  // namespace korvel::app
