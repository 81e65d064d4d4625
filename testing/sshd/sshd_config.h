#pragma once

#include <string>
#include <vector>

namespace korvel::testing::sshd {

// What goes into the test sshd's configuration file.
struct SshdConfig {
  std::vector<std::string> hostKeyFiles;
  std::string authorizedKeysFile;
  // The ForceCommand program and the "korvel-draxo" subsystem program.
  std::string dispatcher;
  std::string subsystemProgram;
  std::vector<std::string> subsystemArguments;
  std::string rekeyLimit;  // empty: sshd's default
  bool allowTcpForwarding = false;  // local forwarding only
  std::string logLevel = "DEBUG3";
  std::vector<std::string> extraLines;
};

// The sshd_config text: public-key login only (root allowed), no PAM, no strict file
// modes, room for 64 sessions per connection and 100 unauthenticated connections, logging
// at `logLevel`, every exec and subsystem request through the dispatcher.
std::string sshdConfigText(const SshdConfig& config);

}  // namespace korvel::testing::sshd
