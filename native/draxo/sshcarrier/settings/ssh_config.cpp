#include "native/draxo/sshcarrier/settings/ssh_config.h"

#include "lib/runtime/conn_address.h"
#include "lib/ssh/algorithms.h"
#include "native/draxo/core/wire/code.h"

#include <algorithm>

namespace korvel::core::draxo {

runtime::Result<SSHConfig> endpointSSHConfig(const std::string& host, const std::string& ipv6, std::uint16_t port,
                                             const std::string& user, const ssh::PublicKey& hostKey,
                                             std::shared_ptr<ssh::Signer> signer) {
  if (hostKey.empty()) return PolicyDenied.err();
  SSHConfig cfg;
  if (hostKey.type() == ssh::kKeyTypeRsa) {
    cfg.HostKeyAlgorithms = {std::string(ssh::alg::kRsaSha2_512), std::string(ssh::alg::kRsaSha2_256)};
  } else {
    const auto& supported = ssh::supportedAlgorithms().hostKey;
    if (std::find(supported.begin(), supported.end(), hostKey.type()) == supported.end()) return PolicyDenied.err();
    cfg.HostKeyAlgorithms = {hostKey.type()};
  }
  const std::string portText = std::to_string(port);
  cfg.Address = runtime::joinHostPort(host, portText);
  if (!ipv6.empty()) cfg.AlternateAddress = runtime::joinHostPort(ipv6, portText);
  cfg.User = user;
  cfg.Signer = std::move(signer);
  cfg.HostKey = hostKey;
  return cfg;
}

}  // namespace korvel::core::draxo
