#pragma once

#include "lib/runtime/error.h"

#include <string>
#include <string_view>
#include <vector>

namespace korvel::ssh {

// Algorithm names of the transport.
namespace alg {
inline constexpr std::string_view kCurve25519Sha256 = "curve25519-sha256";
inline constexpr std::string_view kCurve25519Sha256Libssh = "curve25519-sha256@libssh.org";
inline constexpr std::string_view kAes128Gcm = "aes128-gcm@openssh.com";
inline constexpr std::string_view kAes256Gcm = "aes256-gcm@openssh.com";
inline constexpr std::string_view kChacha20Poly1305 = "chacha20-poly1305@openssh.com";
inline constexpr std::string_view kSshEd25519 = "ssh-ed25519";
inline constexpr std::string_view kRsaSha2_512 = "rsa-sha2-512";
inline constexpr std::string_view kRsaSha2_256 = "rsa-sha2-256";
inline constexpr std::string_view kEcdsaP256 = "ecdsa-sha2-nistp256";
inline constexpr std::string_view kCompressionNone = "none";
// Pseudo-algorithms announced in the key exchange list of the first KEXINIT.
inline constexpr std::string_view kExtInfoClient = "ext-info-c";
inline constexpr std::string_view kExtInfoServer = "ext-info-s";
inline constexpr std::string_view kStrictKexClient = "kex-strict-c-v00@openssh.com";
inline constexpr std::string_view kStrictKexServer = "kex-strict-s-v00@openssh.com";
}  // namespace alg

// Offer lists of one dial, each in order of preference. An empty list means the default
// offer (defaultAlgorithms()). Every cipher offered is an AEAD one, so no MAC is ever
// used and the MAC list offered is empty unless given.
struct AlgorithmLists {
  std::vector<std::string> kex;
  std::vector<std::string> hostKey;
  std::vector<std::string> ciphers;
  std::vector<std::string> macs;
};

// Everything this transport implements, in its order of preference: key exchange
// curve25519-sha256 and its @libssh.org alias; host keys ssh-ed25519, ecdsa-sha2-nistp256,
// rsa-sha2-512, rsa-sha2-256; ciphers aes128-gcm@openssh.com, aes256-gcm@openssh.com,
// chacha20-poly1305@openssh.com; no MAC (the ciphers authenticate).
const AlgorithmLists& supportedAlgorithms();
// The default offer: the supported lists.
const AlgorithmLists& defaultAlgorithms();

// `requested` with each empty list replaced by the default; an SSH unsupportedAlgorithm
// error naming the first unknown algorithm when a list holds one.
runtime::Error resolveOffer(const AlgorithmLists& requested, AlgorithmLists& resolved);

// The algorithms one key exchange settled on.
struct NegotiatedAlgorithms {
  std::string kex;
  std::string hostKey;
  std::string cipherClientToServer;
  std::string cipherServerToClient;
  std::string macClientToServer;  // empty: the cipher authenticates
  std::string macServerToClient;
  // Both sides announced strict key exchange in their first KEXINIT.
  bool strictKex = false;
};

// The first name of the client's list that the server's list also holds (RFC 4253
// section 7.1), or empty.
std::string chooseAlgorithm(const std::vector<std::string>& client, const std::vector<std::string>& server);

}  // namespace korvel::ssh
