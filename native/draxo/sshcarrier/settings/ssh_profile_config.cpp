#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"

#include <algorithm>

#include "lib/crypto/secure_memory.h"
#include "native/draxo/core/profile/profile_clock_hint.h"
#include "native/draxo/core/profile/single_key.h"
#include "native/draxo/core/wire/code.h"

namespace korvel::core::draxo {
namespace {

// One node's settings from its profile entry: the pinned host key read from its text.
runtime::Result<SSHConfig> nodeConfig(const ProfileEndpoint& node, const std::shared_ptr<ssh::Signer>& signer) {
  auto hostKey = parseSingleKey(node.HostKey);
  if (!hostKey) return hostKey.error();
  return endpointSSHConfig(node.Host, node.IPv6, node.Port, node.Username, *hostKey, signer);
}

// The profile's credential and the signer's public key, compared by wire encoding without
// letting the time taken depend on where they differ.
bool credentialMatches(const Profile& profile, const ssh::Signer& signer) {
  auto credential = parseSingleKey(profile.Credential.PublicKey);
  if (!credential) return false;
  return crypto::constantTimeEqual(credential->blob(), signer.publicKey().blob());
}

}  // namespace

const runtime::Error& ErrDeviceKeyMismatch() {
  static const runtime::Error err =
      runtime::Error::make(runtime::ErrorKind::other, "local device key does not match signed profile");
  return err;
}

runtime::Result<SSHConfig> SSHConfigOf(const std::shared_ptr<const Profile>& profile,
                                       std::shared_ptr<ssh::Signer> signer, time::WallTime now) {
  if (!profile || !profile->verified() || !signer) return PolicyDenied.err();
  if (now >= profile->ExpiresAt) {
    // Still PolicyDenied, so nothing retries with it; the text shows both clocks, since a
    // profile just fetched that is already expired means this machine's clock is wrong.
    return codeErrorWithText(PolicyDenied, PolicyDenied.Error() + profileClockHint(profile->ExpiresAt, now));
  }
  if (!credentialMatches(*profile, *signer)) return ErrDeviceKeyMismatch();
  return nodeConfig(profile->Endpoint, signer);
}

runtime::Result<std::vector<SSHConfig>> SSHConfigs(const std::shared_ptr<const Profile>& profile,
                                                   std::shared_ptr<ssh::Signer> signer, time::WallTime now) {
  auto primary = SSHConfigOf(profile, signer, now);
  if (!primary) return primary.error();
  std::vector<SSHConfig> configs;
  configs.push_back(std::move(*primary));
  for (const ProfileEndpoint& node : profile->Endpoints) {
    auto cfg = nodeConfig(node, signer);
    if (!cfg) return cfg.error();
    const bool known = std::any_of(configs.begin(), configs.end(),
                                   [&](const SSHConfig& earlier) { return earlier.Address == cfg->Address; });
    if (!known) configs.push_back(std::move(*cfg));
  }
  return configs;
}

}  // namespace korvel::core::draxo
