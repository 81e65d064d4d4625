#pragma once

// Who and what the running process is: its executable, process id and command line, and the
// user its token belongs to (SID string and account lookup).
//
//   auto identity = makeLinuxIdentityPort();
//   identity->executablePath();          // "/opt/korvelvpn/korvel_vpn"
//   identity->lookupAccount(*identity->userSid());   // {"", "alice"}
//
// Linux has no SIDs. The Linux port stands in with the text "S-1-5-21-0-0-0-<uid>", shaped
// like a local account's SID so it fits everywhere a SID string goes (task names, task
// users); it is a stand-in only and means nothing to any Windows tool. Its account lookup
// answers the passwd entry of that uid with an empty domain.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvel::platform::win {

namespace sim {
class SimHost;
}

struct AccountName {
  std::string domain;  // empty for an account without a domain
  std::string name;

  friend bool operator==(const AccountName&, const AccountName&) = default;
};

class IdentityPort {
 public:
  virtual ~IdentityPort() = default;

  // The full path of the running executable, UTF-8; nullopt when it cannot be read.
  virtual std::optional<std::string> executablePath() const = 0;
  virtual std::uint32_t processId() const = 0;
  // The process command line as one text, program name included (on Linux the arguments
  // joined by single spaces).
  virtual std::string commandLine() const = 0;
  // The string form of the SID of the process token's user; nullopt when the token or its
  // user cannot be read.
  virtual std::optional<std::string> userSid() const = 0;
  // The account of a SID on the local machine; nullopt when the lookup fails.
  virtual std::optional<AccountName> lookupAccount(const std::string& sid) const = 0;
};

std::unique_ptr<IdentityPort> makeLinuxIdentityPort();
// Over the host's SimIdentity facet (sim_identity.h).
std::unique_ptr<IdentityPort> makeSimIdentityPort(sim::SimHost& host);

}  // namespace korvel::platform::win
