#include "lib/ssh/signer.h"

#include "lib/ssh/algorithms.h"
#include "lib/ssh/ssh_error.h"

#include <algorithm>

namespace korvel::ssh {

namespace {

runtime::Error unsupported(const Signer& signer, std::string_view algorithm) {
  return sshError(SshErrorKind::unsupportedAlgorithm, "ssh: key " + signer.publicKey().type() + " " +
                                                          signer.publicKey().fingerprint() + " does not sign with \"" +
                                                          std::string(algorithm) + "\"");
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

runtime::Result<Bytes> Signer::signWith(std::string_view algorithm, ByteView data) {
  if (algorithm != this->algorithm()) return unsupported(*this, algorithm);
  return sign(data);
}

std::string chooseSignatureAlgorithm(const Signer& signer,
                                     const std::optional<std::vector<std::string>>& serverSigAlgs) {
  if (serverSigAlgs) {
    for (const auto& name : signer.algorithms()) {
      if (contains(*serverSigAlgs, name)) return name;
    }
  }
  return signer.algorithm();
}

runtime::Result<std::shared_ptr<KeySigner>> KeySigner::make(std::shared_ptr<HostKeySigner> key,
                                                            std::string algorithm) {
  if (!key) return sshError(SshErrorKind::badKey, "ssh: signer without a key");
  auto algorithms = signatureAlgorithmsFor(key->publicKey().type());
  if (algorithms.empty() || (!algorithm.empty() && !contains(algorithms, algorithm))) {
    return sshError(SshErrorKind::unsupportedAlgorithm,
                    "ssh: key type " + key->publicKey().type() + " does not sign with \"" + algorithm + "\"");
  }
  if (!algorithm.empty()) algorithms = {std::move(algorithm)};
  return std::make_shared<KeySigner>(std::move(key), std::move(algorithms));
}

runtime::Result<Bytes> KeySigner::signWith(std::string_view algorithm, ByteView data) {
  if (!contains(_algorithms, algorithm)) return unsupported(*this, algorithm);
  return _key->sign(algorithm, data);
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
