#pragma once

// FileProtection: makes a file readable and writable by the current user alone, so that the
// session's fallback file is kept from other local users.
//
//   co_await protection->protectForCurrentUser(path);   // fails when the file cannot be narrowed
//
// The session store narrows its temporary file before any token goes into it, so the
// tokens never sit in a file that others may open.

#include <memory>
#include <string>

#include "platform/toolkit/async/exceptions.h"
#include "platform/toolkit/async/future.h"

namespace korvel::app {

class FileProtectionException : public toolkit::async::AppException {
 public:
  explicit FileProtectionException(std::string message)
      : AppException("FileProtectionException", std::move(message)) {}
};

class FileProtection {
 public:
  virtual ~FileProtection() = default;

  // Narrows the file at path to the current user; fails with FileProtectionException.
  virtual toolkit::async::Future<void> protectForCurrentUser(std::string path) = 0;
};

// The machine's form: owner read and write only (0600), through std::filesystem. Answers a
// completed future.
class OwnerOnlyFileProtection final : public FileProtection {
 public:
  toolkit::async::Future<void> protectForCurrentUser(std::string path) override;
};

}  // namespace korvel::app
