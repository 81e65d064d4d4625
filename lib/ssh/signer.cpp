#include "lib/ssh/signer.h"

#include "lib/ssh/algorithms.h"
#include "lib/ssh/ssh_error.h"

#include <algorithm>

namespace korvel::ssh {

runtime::Result<std::shared_ptr<KeySigner>> KeySigner::make(std::shared_ptr<HostKeySigner> key,
                                                            std::string algorithm) {
  if (!key) return sshError(SshErrorKind::badKey, "ssh: signer without a key");
  const auto algorithms = signatureAlgorithmsFor(key->publicKey().type());
  if (algorithm.empty() && !algorithms.empty()) algorithm = algorithms.front();
  if (std::find(algorithms.begin(), algorithms.end(), algorithm) == algorithms.end()) {
    return sshError(SshErrorKind::unsupportedAlgorithm,
                    "ssh: key type " + key->publicKey().type() + " does not sign with \"" + algorithm + "\"");
  }
  return std::make_shared<KeySigner>(std::move(key), std::move(algorithm));
}

runtime::Result<std::shared_ptr<KeySigner>> makeEd25519UserSigner(crypto::SecretBytes seed) {
  if (seed.size() != 32) {
    seed.wipe();
    return sshError(SshErrorKind::badKey, "ssh: an Ed25519 seed has 32 bytes");
  }
  auto key = makeEd25519Signer(seed.view());
  seed.wipe();
  return KeySigner::make(std::move(key), std::string(alg::kSshEd25519));
}

}  // namespace korvel::ssh
