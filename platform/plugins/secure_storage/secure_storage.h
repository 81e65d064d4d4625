#pragma once

// SecureStorage: small named secrets of the current user (tokens, the cache seal key).
//
//   storage->write("access_token", token);          // Future<void>
//   storage->read("access_token");                  // Future<std::optional<std::string>>
//   storage->containsKey("fvxlta.witpk.thck.y3");   // Future<bool>
//   storage->deleteKey("refresh_token");            // deleting an absent item succeeds
//   storage->readAll();                             // every item
//
// Calls are made on the UI thread and answer there, later. A failure of the store (it
// cannot be read or written) fails the future with SecureStorageException; callers that
// must know a value was kept read it back, since a store may accept a write and still not
// keep it.

#include <map>
#include <optional>
#include <string>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"

namespace korvel::plugins {

class SecureStorageException : public toolkit::async::AppException {
 public:
  explicit SecureStorageException(std::string message)
      : AppException("SecureStorageException", std::move(message)) {}
};

class SecureStorage {
 public:
  virtual ~SecureStorage() = default;

  virtual toolkit::async::Future<std::optional<std::string>> read(std::string key) = 0;
  virtual toolkit::async::Future<void> write(std::string key, std::string value) = 0;
  virtual toolkit::async::Future<void> deleteKey(std::string key) = 0;
  virtual toolkit::async::Future<bool> containsKey(std::string key) = 0;
  virtual toolkit::async::Future<std::map<std::string, std::string>> readAll() = 0;
};

}  // namespace korvel::plugins
