#pragma once

// LinuxIdentity: the process identity from /proc/self (exe, cmdline), getpid and the
// passwd database. The SID is the stand-in "S-1-5-21-0-0-0-<uid>" (see identity_port.h).

#include <filesystem>
#include <sys/types.h>

#include "platform/win/identity/identity_port.h"

namespace korvel::platform::win {

class LinuxIdentity final : public IdentityPort {
 public:
  // procSelf: the /proc entry of the process (a setting so tests can point it elsewhere).
  explicit LinuxIdentity(std::filesystem::path procSelf = "/proc/self");

  std::optional<std::string> executablePath() const override;
  std::uint32_t processId() const override;
  std::string commandLine() const override;
  std::optional<std::string> userSid() const override;
  std::optional<AccountName> lookupAccount(const std::string& sid) const override;

  // The stand-in SID of a uid, and back (nullopt for a text that is not one).
  static std::string sidOfUid(uid_t uid);
  static std::optional<uid_t> uidOfSid(const std::string& sid);

 private:
  std::filesystem::path _procSelf;
};

}  // namespace korvel::platform::win
