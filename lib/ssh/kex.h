#pragma once

#include "lib/crypto/bytes.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/runtime/result.h"
#include "lib/ssh/algorithms.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::ssh {

using crypto::ByteView;
using crypto::Bytes;

// SSH_MSG_KEXINIT (RFC 4253 section 7.1).
struct KexInit {
  std::array<std::uint8_t, 16> cookie{};
  std::vector<std::string> kex;
  std::vector<std::string> hostKey;
  std::vector<std::string> ciphersClientToServer;
  std::vector<std::string> ciphersServerToClient;
  std::vector<std::string> macsClientToServer;
  std::vector<std::string> macsServerToClient;
  std::vector<std::string> compressionClientToServer;
  std::vector<std::string> compressionServerToClient;
  std::vector<std::string> languagesClientToServer;
  std::vector<std::string> languagesServerToClient;
  bool firstKexPacketFollows = false;

  // The whole payload, message number first.
  Bytes encode() const;
  // Errors: SSH malformedMessage.
  static runtime::Result<KexInit> parse(ByteView payload);

  bool offersKex(std::string_view name) const;
};

// The algorithms both sides' KEXINITs settle on (RFC 4253 section 7.1, the client's
// preference winning). Pseudo-algorithms (ext-info and strict-kex markers) never count as
// a key exchange. Compression must come out as "none". `firstExchange` decides whether
// the strict-kex markers are looked at. Errors: SSH noCommonAlgorithm naming the list.
runtime::Result<NegotiatedAlgorithms> negotiate(const KexInit& client, const KexInit& server, bool firstExchange);

// Key derivation of RFC 4253 section 7.2 with SHA-256: HASH(K || H || letter ||
// session_id), extended by HASH(K || H || K1 || ...) to `size` bytes. `encodedSecret` is
// the shared secret K in its mpint wire form.
crypto::SecretBytes deriveKey(ByteView encodedSecret, ByteView exchangeHash, char letter, ByteView sessionId,
                              std::size_t size);

}  // namespace korvel::ssh
