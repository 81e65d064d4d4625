#include "app/services/session/file_protection.h"

#include <filesystem>
#include <system_error>

namespace korvel::app {

toolkit::async::Future<void> OwnerOnlyFileProtection::protectForCurrentUser(std::string path) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::permissions(fs::path(path), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, error);
  if (error) {
    return toolkit::async::makeFailedFuture<void>(
        std::make_exception_ptr(FileProtectionException("cannot protect " + path + ": " + error.message())));
  }
  return toolkit::async::makeReadyFuture();
}

}  // namespace korvel::app
