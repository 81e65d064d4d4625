#pragma once

#include "lib/crypto/bytes.h"
#include "lib/crypto/random_source.h"
#include "lib/runtime/error.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/cipher.h"
#include "lib/ssh/curve25519.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/kex.h"
#include "lib/ssh/public_key.h"
#include "lib/ssh/transport_role.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvel::ssh {

// What the key exchange state machine is told once.
struct HandshakeConfig {
  Role role = Role::client;
  AlgorithmLists offer;  // resolved, no empty list but the MACs
  PublicKey pinnedHostKey;                               // client
  std::vector<std::shared_ptr<HostKeySigner>> hostKeys;  // server
  bool strictKex = true;
  crypto::RandomSource* random = nullptr;
  std::string localVersion;
  std::string peerVersion;
  // Server: announced as server-sig-algs in EXT_INFO; empty: every one verified here.
  std::vector<std::string> serverSigAlgs;
};

// A message the exchange wants sent, in order. A NEWKEYS carries the cipher that protects
// everything written after it.
struct HandshakeOutput {
  Bytes payload;
  std::unique_ptr<PacketCipher> switchTo;
  bool isNewKeys() const { return static_cast<bool>(switchTo); }
};

// The key exchange of both roles as a state machine without I/O (curve25519-sha256,
// RFC 4253 sections 7 and 8, RFC 8731): the transport feeds it the peer's key exchange
// messages (20 to 49) and sends what it answers. One exchange at a time; a finished one
// leaves session id, exchange hash and algorithms behind for the next.
//
// Client: KEXINIT -> ECDH_INIT; on ECDH_REPLY the host key must equal the pinned key
// (checked before anything else of the reply, the signature included), then the
// signature over H is checked and NEWKEYS goes out. Server: on ECDH_INIT it signs H with
// the host key of the negotiated algorithm and answers ECDH_REPLY and NEWKEYS, followed
// on the first exchange by EXT_INFO (server-sig-algs) when the client asked for it.
class Handshake {
 public:
  explicit Handshake(HandshakeConfig config);
  ~Handshake();

  // The peer's identification line, known once the version exchange is done (before the
  // first key exchange message is handled).
  void setPeerVersion(std::string version) { _config.peerVersion = std::move(version); }

  // An exchange from our side: our KEXINIT, or nothing when one is already under way.
  std::optional<HandshakeOutput> start();

  // Handles one key exchange message of the peer; `out` receives what to send. `cipherIn`
  // receives the cipher for what the peer sends after the NEWKEYS just handled.
  runtime::Error onMessage(ByteView payload, std::vector<HandshakeOutput>& out,
                           std::unique_ptr<PacketCipher>& cipherIn);

  // A non-key-exchange message arrived (number given). Before the first exchange
  // finished this is fatal under strict key exchange (also when it came before the
  // peer's KEXINIT and strictness turns out to be in force); while the peer is between
  // its KEXINIT and its NEWKEYS only transport generic messages (1 to 19 except 5 and 6)
  // may come. Error: SSH strictKexViolation or unexpectedMessage.
  runtime::Error onOtherMessage(std::uint8_t number);

  // We sent KEXINIT and not yet NEWKEYS: writes of the layers above wait.
  bool holdingWrites() const { return _sentKexInit && !_sentNewKeys; }
  // An exchange is under way (either side started it and it has not finished).
  bool inProgress() const { return _sentKexInit || _receivedKexInit; }
  bool firstExchangeDone() const { return _exchanges > 0; }
  // We started an exchange that the peer has not joined yet (no KEXINIT of its own).
  bool awaitingPeerKexInit() const { return _sentKexInit && !_receivedKexInit; }
  std::uint64_t exchanges() const { return _exchanges; }

  const Bytes& sessionId() const { return _sessionId; }
  const Bytes& exchangeHash() const { return _exchangeHash; }
  const NegotiatedAlgorithms& algorithms() const { return _algorithms; }
  bool strictKex() const { return _strict; }
  const PublicKey& hostKey() const { return _hostKey; }
  // Server: the client announced ext-info-c in its first KEXINIT.
  bool peerWantsExtInfo() const { return _peerWantsExtInfo; }

  // Drops ephemeral secrets and pending ciphers.
  void wipe();

 private:
  runtime::Error onKexInit(ByteView payload, std::vector<HandshakeOutput>& out);
  runtime::Error onEcdhInit(ByteView payload, std::vector<HandshakeOutput>& out);
  runtime::Error onEcdhReply(ByteView payload, std::vector<HandshakeOutput>& out);
  runtime::Error onNewKeys(std::unique_ptr<PacketCipher>& cipherIn);
  HandshakeOutput makeKexInit();
  // Derives both directions' ciphers from K and H and queues NEWKEYS.
  void finishKeys(const crypto::SecretBytes& secret, std::vector<HandshakeOutput>& out);
  void endExchangeIfDone();
  bool isClient() const;

  HandshakeConfig _config;
  crypto::RandomSource& _random;

  // Per exchange.
  bool _sentKexInit = false;
  bool _receivedKexInit = false;
  bool _sentNewKeys = false;
  bool _receivedNewKeys = false;
  bool _ignoreNextKexPacket = false;
  Bytes _ourKexInit;
  Bytes _peerKexInit;
  std::optional<Curve25519Exchange> _ephemeral;
  std::unique_ptr<PacketCipher> _pendingIn;
  bool _keysReady = false;

  // Across exchanges.
  std::uint64_t _exchanges = 0;
  bool _sawOtherBeforeFirstKexInit = false;
  bool _strict = false;
  bool _peerWantsExtInfo = false;
  NegotiatedAlgorithms _algorithms;
  Bytes _sessionId;
  Bytes _exchangeHash;
  PublicKey _hostKey;
};

}  // namespace korvel::ssh
