#include "testing/sshd/bench/openssh_forward.h"

namespace korvel::testing::sshd {

std::vector<std::string> openSshForwardArgv(const std::string& sshPath, const SshdPeer& peer,
                                            const std::string& cipher, const std::string& destination) {
  return {sshPath, "-F", "/dev/null", "-i", peer.clientKeyFile(), "-p", std::to_string(peer.port()),
          "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null",
          "-o", "LogLevel=ERROR", "-o", "Ciphers=" + cipher, "-o", "HostKeyAlgorithms=ssh-ed25519",
          "-o", "KexAlgorithms=curve25519-sha256", "-W", destination, "-l", peer.user(), "127.0.0.1"};
}

}  // namespace korvel::testing::sshd
