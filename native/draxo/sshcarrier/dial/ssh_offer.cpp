/*
 * Builds the algorithm lists for a handshake by filtering fixed preference lists against what the
 * SSH client supports. Their order matters: in SSH the client's first choice that the server also
 * has generally wins.
 */
#include "native/draxo/sshcarrier/dial/ssh_offer.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace korvel::core::draxo {
namespace {

// The carrier's full preference lists; what the SSH client lacks is left out of the offer.
constexpr std::array<std::string_view, 8> kKex = {
    "mlkem768x25519-sha256",         "curve25519-sha256",
    "ecdh-sha2-nistp256",            "ecdh-sha2-nistp384",
    "ecdh-sha2-nistp521",            "diffie-hellman-group14-sha256",
    "diffie-hellman-group16-sha512", "diffie-hellman-group-exchange-sha256",
};
constexpr std::array<std::string_view, 6> kCiphers = {
    "aes128-gcm@openssh.com", "aes256-gcm@openssh.com", "chacha20-poly1305@openssh.com",
    "aes128-ctr",             "aes192-ctr",             "aes256-ctr",
};
// These matter only alongside the CTR ciphers, since the GCM and ChaCha20-Poly1305 ones
// authenticate packets themselves.
constexpr std::array<std::string_view, 4> kMacs = {
    "hmac-sha2-256-etm@openssh.com",
    "hmac-sha2-512-etm@openssh.com",
    "hmac-sha2-256",
    "hmac-sha2-512",
};

template <std::size_t N>
std::vector<std::string> supportedOf(const std::array<std::string_view, N>& wanted,
                                     const std::vector<std::string>& supported) {
  std::vector<std::string> out;
  for (std::string_view name : wanted) {
    if (std::find(supported.begin(), supported.end(), name) != supported.end()) out.emplace_back(name);
  }
  return out;
}

}  // namespace

ssh::AlgorithmLists sshOfferedAlgorithms(const std::vector<std::string>& hostKeyAlgorithms) {
  const ssh::AlgorithmLists& supported = ssh::supportedAlgorithms();
  ssh::AlgorithmLists offer;
  offer.kex = supportedOf(kKex, supported.kex);
  offer.ciphers = supportedOf(kCiphers, supported.ciphers);
  offer.macs = supportedOf(kMacs, supported.macs);
  // A caller's list is passed on unfiltered, including names the client may not support.
  offer.hostKey = hostKeyAlgorithms.empty() ? supported.hostKey : hostKeyAlgorithms;
  return offer;
}

}  // namespace korvel::core::draxo
