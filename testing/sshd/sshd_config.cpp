#include "testing/sshd/sshd_config.h"

namespace korvel::testing::sshd {

std::string sshdConfigText(const SshdConfig& config) {
  std::string text;
  auto line = [&](const std::string& l) { text += l + "\n"; };
  for (const auto& key : config.hostKeyFiles) line("HostKey " + key);
  line("PidFile none");
  line("UsePAM no");
  line("StrictModes no");
  line("PermitRootLogin yes");
  line("PubkeyAuthentication yes");
  line("PasswordAuthentication no");
  line("KbdInteractiveAuthentication no");
  line("AuthorizedKeysFile " + config.authorizedKeysFile);
  line("MaxSessions 64");
  line("MaxStartups 100:30:200");
  line("LogLevel " + config.logLevel);
  line("UseDNS no");
  line("PrintMotd no");
  line("PrintLastLog no");
  line("X11Forwarding no");
  line(config.allowTcpForwarding ? "AllowTcpForwarding local" : "AllowTcpForwarding no");
  line("AllowAgentForwarding no");
  if (!config.rekeyLimit.empty()) line("RekeyLimit " + config.rekeyLimit);
  // sshd runs every command through the user's shell; bash, seeing itself started by
  // sshd at the first shell level, would source the user's ~/.bashrc first (half a second
  // and more per channel on a machine with a heavy one). A shell level of 1 skips that.
  line("SetEnv SHLVL=1");
  // sshd hands a subsystem to the forced command as its command line (program path and
  // arguments); the dispatcher runs the subsystem program when it sees that line.
  std::string subsystem = config.subsystemProgram;
  for (const auto& argument : config.subsystemArguments) subsystem += " " + argument;
  line("ForceCommand " + config.dispatcher + " " + subsystem);
  line("Subsystem korvel-draxo " + subsystem);
  for (const auto& extra : config.extraLines) line(extra);
  return text;
}

}  // namespace korvel::testing::sshd
