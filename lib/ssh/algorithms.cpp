#include "lib/ssh/algorithms.h"

#include "lib/ssh/ssh_error.h"

#include <algorithm>

namespace korvel::ssh {

namespace {

AlgorithmLists makeSupported() {
  AlgorithmLists lists;
  lists.kex = {std::string(alg::kCurve25519Sha256), std::string(alg::kCurve25519Sha256Libssh)};
  lists.hostKey = {std::string(alg::kSshEd25519), std::string(alg::kEcdsaP256), std::string(alg::kRsaSha2_512),
                   std::string(alg::kRsaSha2_256)};
  lists.ciphers = {std::string(alg::kAes128Gcm), std::string(alg::kAes256Gcm), std::string(alg::kChacha20Poly1305)};
  return lists;
}

runtime::Error resolveList(const std::vector<std::string>& requested, const std::vector<std::string>& supported,
                           const std::vector<std::string>& fallback, std::vector<std::string>& out,
                           std::string_view what) {
  if (requested.empty()) {
    out = fallback;
    return {};
  }
  for (const auto& name : requested) {
    if (std::find(supported.begin(), supported.end(), name) == supported.end()) {
      return sshError(SshErrorKind::unsupportedAlgorithm,
                      "ssh: unsupported " + std::string(what) + " algorithm \"" + name + "\"");
    }
  }
  out = requested;
  return {};
}

}  // namespace

const AlgorithmLists& supportedAlgorithms() {
  static const AlgorithmLists lists = makeSupported();
  return lists;
}

const AlgorithmLists& defaultAlgorithms() { return supportedAlgorithms(); }

runtime::Error resolveOffer(const AlgorithmLists& requested, AlgorithmLists& resolved) {
  const auto& supported = supportedAlgorithms();
  const auto& defaults = defaultAlgorithms();
  AlgorithmLists out;
  if (auto e = resolveList(requested.kex, supported.kex, defaults.kex, out.kex, "key exchange")) return e;
  if (auto e = resolveList(requested.hostKey, supported.hostKey, defaults.hostKey, out.hostKey, "host key")) return e;
  if (auto e = resolveList(requested.ciphers, supported.ciphers, defaults.ciphers, out.ciphers, "cipher")) return e;
  if (auto e = resolveList(requested.macs, supported.macs, defaults.macs, out.macs, "MAC")) return e;
  resolved = std::move(out);
  return {};
}

std::string chooseAlgorithm(const std::vector<std::string>& client, const std::vector<std::string>& server) {
  for (const auto& name : client) {
    if (std::find(server.begin(), server.end(), name) != server.end()) return name;
  }
  return {};
}

}  // namespace korvel::ssh
