/*
 * Builds the words of an ssh command line and starts nothing itself; the stdio form is the general
 * one called with a single forwarding option.
 */
#include "testing/live/bench/node_forward.h"

namespace korvel::testing::live {

std::vector<std::string> nodeSshArgv(const world::World& world, const std::string& sshPath, const std::string& cipher,
                                     const std::vector<std::string>& forwarding) {
  // With -F /dev/null no ssh configuration of the machine can alter the run, and BatchMode makes a
  // refused key end ssh instead of leaving it waiting at a password prompt.
  const world::WorldSettings& s = world.settings();
  // The host key goes unchecked: the world made it moments ago and the link is the world's own.
  std::vector<std::string> argv{sshPath, "-F", "/dev/null", "-i", world.nodeLoginKeyFile(), "-p",
                                std::to_string(s.nodePort), "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no",
                                "-o", "UserKnownHostsFile=/dev/null", "-o", "LogLevel=ERROR", "-o",
                                "Ciphers=" + cipher, "-o", "HostKeyAlgorithms=ssh-ed25519", "-o",
                                "KexAlgorithms=curve25519-sha256"};
  argv.insert(argv.end(), forwarding.begin(), forwarding.end());
  // The address stays last, since ssh takes a plain word after it as a command to run on the node.
  argv.insert(argv.end(), {"-l", world.nodeLoginUser(), s.nodeAddress});
  return argv;
}

std::vector<std::string> nodeForwardArgv(const world::World& world, const std::string& sshPath,
                                         const std::string& cipher, const std::string& destination) {
  return nodeSshArgv(world, sshPath, cipher, {"-W", destination});
}

}  // namespace korvel::testing::live
