#pragma once

// Everything the transport parses before authentication, behind one entry point, for the
// libFuzzer target in this directory and for the replay test that runs it on every build.

#include "lib/crypto/bytes.h"
#include "lib/ssh/authorized_keys.h"
#include "lib/ssh/cipher.h"
#include "lib/ssh/handshake.h"
#include "lib/ssh/kex.h"
#include "lib/ssh/kex_ext_info.h"
#include "lib/ssh/message_numbers.h"
#include "lib/ssh/packet.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/transport_role.h"
#include "lib/ssh/wire.h"

#include <string>
#include <vector>

namespace korvel::ssh::fuzz {

// The smallest packet limit a transport may have.
inline constexpr std::size_t kPacketLimit = 35000;

// The pieces of `data`, each an SSH string (a message of the peer), until the input ends.
inline std::vector<Bytes> splitMessages(ByteView data) {
  std::vector<Bytes> out;
  WireReader r(data);
  while (!r.atEnd()) {
    const ByteView one = r.string();
    if (r.failed() || one.empty()) break;
    out.emplace_back(one.begin(), one.end());
  }
  return out;
}

// Feeds a packet stream to an opener, as the transport does, until it fails or the
// input ends.
inline void openAll(PacketOpener& opener, ByteView data) {
  Bytes buffer(data.begin(), data.end());
  MutableByteView rest(buffer);
  for (;;) {
    auto step = opener.next(rest);
    if (step.error || step.consumed == 0) return;
    rest = rest.subspan(step.consumed);
  }
}

// Feeds the peer's messages to a key exchange of the given role, starting with ours.
inline void runHandshake(Role role, ByteView data) {
  static const auto hostKey = makeEd25519Signer(Bytes(32, 7));
  HandshakeConfig config;
  config.role = role;
  (void)resolveOffer({}, config.offer);
  config.pinnedHostKey = hostKey->publicKey();
  config.hostKeys = {hostKey};
  config.localVersion = "SSH-2.0-fuzz";
  config.peerVersion = "SSH-2.0-peer";
  Handshake handshake(std::move(config));
  (void)handshake.start();
  for (const Bytes& message : splitMessages(data)) {
    std::vector<HandshakeOutput> out;
    std::unique_ptr<PacketCipher> cipherIn;
    const auto err = msg::isKeyExchange(message[0]) ? handshake.onMessage(message, out, cipherIn)
                                                    : handshake.onOtherMessage(message[0]);
    if (err) return;
  }
}

inline void runPreAuthInput(ByteView data) {
  if (data.empty()) return;
  const ByteView rest = data.subspan(1);
  switch (data[0] % 8) {
    case 0: {
      auto init = KexInit::parse(rest);
      if (init) {
        KexInit ours;
        ours.kex = supportedAlgorithms().kex;
        ours.hostKey = supportedAlgorithms().hostKey;
        ours.ciphersClientToServer = ours.ciphersServerToClient = supportedAlgorithms().ciphers;
        ours.compressionClientToServer = ours.compressionServerToClient = {"none"};
        (void)negotiate(ours, *init, true);
        (void)negotiate(*init, ours, false);
      }
      break;
    }
    case 1: {
      auto key = PublicKey::parse(rest);
      if (key) {
        for (const auto& algorithm : signatureAlgorithmsFor(key->type())) (void)key->verify(algorithm, rest, rest);
        (void)key->fingerprint();
      }
      break;
    }
    case 2: {
      PacketOpener opener(kPacketLimit);
      openAll(opener, rest);
      break;
    }
    case 3: {
      PacketOpener opener(kPacketLimit);
      opener.setCipher(makeCipher("chacha20-poly1305@openssh.com", Bytes(64, 1), {}));
      openAll(opener, rest);
      break;
    }
    case 4: {
      auto info = ExtInfo::parse(rest);
      if (info) (void)info->serverSigAlgs();
      break;
    }
    case 5: runHandshake(Role::client, rest); break;
    case 6: runHandshake(Role::server, rest); break;
    case 7: (void)parseAuthorizedKeys(crypto::toString(rest)); break;
  }
}

}  // namespace korvel::ssh::fuzz
