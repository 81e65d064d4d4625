#pragma once

// SimIdentity: the simulated process identity, a facet of the shared SimHost. Every field
// is settable; an empty optional makes the matching query fail.

#include <map>
#include <mutex>

#include "platform/win/identity/identity_port.h"

namespace korvel::platform::win::sim {

class SimIdentity {
 public:
  explicit SimIdentity(SimHost&) {}

  void setExecutablePath(std::optional<std::string> path);
  void setProcessId(std::uint32_t pid);
  void setCommandLine(std::string commandLine);
  void setUserSid(std::optional<std::string> sid);
  // nullopt: the lookup of `sid` fails.
  void setAccount(const std::string& sid, std::optional<AccountName> account);

  std::optional<std::string> executablePath() const;
  std::uint32_t processId() const;
  std::string commandLine() const;
  std::optional<std::string> userSid() const;
  std::optional<AccountName> lookupAccount(const std::string& sid) const;

 private:
  mutable std::mutex _mutex;
  std::optional<std::string> _executablePath{"C:\\Program Files\\KorvelVPN\\korvel_vpn.exe"};
  std::uint32_t _processId = 4120;
  std::string _commandLine{"\"C:\\Program Files\\KorvelVPN\\korvel_vpn.exe\""};
  std::optional<std::string> _userSid{"S-1-5-21-1004336348-1177238915-682003330-1001"};
  std::map<std::string, AccountName> _accounts{
      {"S-1-5-21-1004336348-1177238915-682003330-1001", AccountName{"DESKTOP-KORVEL", "alice"}}};
};

}  // namespace korvel::platform::win::sim
