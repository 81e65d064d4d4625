/*
 * Turns a running test peer into SSH carrier settings in two steps: signedPeerProfile fills in,
 * signs and verifies a profile, and peerSSHConfig derives the settings from it and redirects the
 * dial. Either step hands the first error straight back.
 */
#include "testing/draxo_node/peer_ssh/peer_ssh_config.h"

#include "lib/crypto/bytes.h"
#include "lib/runtime/tcp_dialer.h"
#include "native/draxo/sshcarrier/settings/ssh_profile_config.h"
#include "testing/draxo_signing/profile_signer.h"
#include "testing/draxo_signing/sample_profile.h"

#include <string>
#include <utility>

namespace korvel::testing::draxo_node {

namespace draxo = core::draxo;

runtime::Result<std::shared_ptr<const draxo::Profile>> signedPeerProfile(DraxoNodePeer& peer,
                                                                        const draxo_signing::TestTrustRoot& root,
                                                                        time::WallTime now) {
  draxo::Profile profile = draxo_signing::sampleProfile(now);
  profile.Endpoint.Port = peer.sshd().port();
  profile.Endpoint.HostKey = peer.sshd().hostKey("ssh-ed25519").authorizedKeyText();
  profile.Credential.PublicKey = peer.sshd().clientSigner()->publicKey().authorizedKeyText();
  // Changes to the profile must come before this line: the envelope is made from it here, and only
  // the envelope is read afterwards.
  const std::string envelope = draxo_signing::signProfile(root, profile).marshalJSON();
  auto verified = draxo::VerifyProfile(crypto::asBytes(envelope), root.trust(), now);
  if (!verified) return verified.error();
  return std::shared_ptr<const draxo::Profile>(*verified);
}

runtime::Result<draxo::SSHConfig> peerSSHConfig(runtime::Runtime& rt, DraxoNodePeer& peer,
                                                const draxo_signing::TestTrustRoot& root, time::WallTime now) {
  auto profile = signedPeerProfile(peer, root, now);
  if (!profile) return profile.error();
  auto cfg = draxo::SSHConfigOf(*profile, peer.sshd().clientSigner(), now);
  if (!cfg) return cfg.error();
  cfg->User = peer.sshd().user();
  auto dialer = std::make_shared<runtime::TcpDialer>(rt);
  // The network and address arguments are ignored, so any dial ends at the peer's sshd. The lambda
  // shares ownership of the dialer, which therefore outlives this function.
  cfg->DialContext = [dialer, target = peer.sshd().address()](runtime::CancelToken token, std::string, std::string) {
    return dialer->dial(std::move(token), target);
  };
  return cfg;
}

}  // namespace korvel::testing::draxo_node
