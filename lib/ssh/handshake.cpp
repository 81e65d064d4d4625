#include "lib/ssh/handshake.h"

#include "lib/ssh/message_numbers.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/kex_ext_info.h"
#include "lib/ssh/strict_kex.h"
#include "lib/ssh/wire.h"

#include <algorithm>

namespace korvel::ssh {

namespace {

runtime::Error unexpected(std::uint8_t number, std::string_view when) {
  return sshError(SshErrorKind::unexpectedMessage,
                  "ssh: unexpected " + std::string(messageName(number)) + " (" + std::to_string(number) + ") " +
                      std::string(when));
}

// The signature algorithms the server can offer: those of the offer that one of its
// host keys signs with.
std::vector<std::string> serverHostKeyAlgorithms(const HandshakeConfig& config) {
  std::vector<std::string> out;
  for (const auto& name : config.offer.hostKey) {
    const std::string type = keyTypeForAlgorithm(name);
    for (const auto& key : config.hostKeys) {
      if (key && key->publicKey().type() == type) {
        out.push_back(name);
        break;
      }
    }
  }
  return out;
}

}  // namespace

Handshake::Handshake(HandshakeConfig config)
    : _config(std::move(config)), _random(_config.random ? *_config.random : crypto::defaultRandomSource()) {}

Handshake::~Handshake() { wipe(); }

bool Handshake::isClient() const { return _config.role == Role::client; }

void Handshake::wipe() {
  _ephemeral.reset();
  _pendingIn.reset();
}

HandshakeOutput Handshake::makeKexInit() {
  KexInit init;
  _random.fill(init.cookie);
  init.kex = _config.offer.kex;
  if (_exchanges == 0) {
    // Markers belong to the first KEXINIT only; later ones carry real algorithms alone.
    if (isClient()) init.kex.emplace_back(alg::kExtInfoClient);
    if (_config.strictKex) init.kex.emplace_back(isClient() ? alg::kStrictKexClient : alg::kStrictKexServer);
  }
  init.hostKey = isClient() ? _config.offer.hostKey : serverHostKeyAlgorithms(_config);
  init.ciphersClientToServer = init.ciphersServerToClient = _config.offer.ciphers;
  init.macsClientToServer = init.macsServerToClient = _config.offer.macs;
  init.compressionClientToServer = init.compressionServerToClient = {std::string(alg::kCompressionNone)};
  _ourKexInit = init.encode();
  _sentKexInit = true;
  return HandshakeOutput{_ourKexInit, nullptr};
}

std::optional<HandshakeOutput> Handshake::start() {
  if (inProgress()) return std::nullopt;
  return makeKexInit();
}

runtime::Error Handshake::onMessage(ByteView payload, std::vector<HandshakeOutput>& out,
                                    std::unique_ptr<PacketCipher>& cipherIn) {
  const std::uint8_t number = payload.empty() ? 0 : payload[0];
  if (number == msg::kKexInit) return onKexInit(payload, out);
  if (number == msg::kNewKeys) return onNewKeys(cipherIn);
  if (!_receivedKexInit || _keysReady) return unexpected(number, "outside a key exchange");
  if (_ignoreNextKexPacket) {
    // The peer guessed the algorithms wrong and sent its first key exchange packet ahead;
    // RFC 4253 section 7 says to drop it.
    _ignoreNextKexPacket = false;
    return {};
  }
  if (number == msg::kKexEcdhInit && !isClient()) return onEcdhInit(payload, out);
  if (number == msg::kKexEcdhReply && isClient()) return onEcdhReply(payload, out);
  return unexpected(number, "during the key exchange");
}

runtime::Error Handshake::onKexInit(ByteView payload, std::vector<HandshakeOutput>& out) {
  if (_receivedKexInit) return unexpected(msg::kKexInit, "while a key exchange is under way");
  auto peer = KexInit::parse(payload);
  if (!peer) return peer.error();
  _peerKexInit.assign(payload.begin(), payload.end());
  _receivedKexInit = true;
  if (!_sentKexInit) out.push_back(makeKexInit());
  auto ours = KexInit::parse(_ourKexInit);
  if (!ours) return ours.error();
  const KexInit& client = isClient() ? *ours : *peer;
  const KexInit& server = isClient() ? *peer : *ours;
  const bool first = _exchanges == 0;
  auto negotiated = negotiate(client, server, first);
  if (!negotiated) return negotiated.error();
  if (first) {
    _strict = negotiated->strictKex;
    if (_strict && _sawOtherBeforeFirstKexInit) {
      return sshError(SshErrorKind::strictKexViolation, "ssh: strict key exchange: KEXINIT was not the first message");
    }
    if (!isClient()) _peerWantsExtInfo = peer->offersKex(alg::kExtInfoClient);
  }
  negotiated->strictKex = _strict;
  if (negotiated->kex != alg::kCurve25519Sha256 && negotiated->kex != alg::kCurve25519Sha256Libssh) {
    return sshError(SshErrorKind::noCommonAlgorithm, "ssh: key exchange " + negotiated->kex + " not implemented");
  }
  if (peer->firstKexPacketFollows) {
    const bool guessedRight = !peer->kex.empty() && peer->kex.front() == negotiated->kex && !peer->hostKey.empty() &&
                              peer->hostKey.front() == negotiated->hostKey;
    _ignoreNextKexPacket = !guessedRight;
  }
  _algorithms = std::move(*negotiated);
  if (isClient()) {
    _ephemeral.emplace(_random);
    WireWriter w(64);
    w.byte(msg::kKexEcdhInit).string(_ephemeral->publicKey());
    out.push_back(HandshakeOutput{w.take(), nullptr});
  }
  return {};
}

runtime::Error Handshake::onEcdhInit(ByteView payload, std::vector<HandshakeOutput>& out) {
  WireReader r(payload);
  (void)r.byte();
  const ByteView clientPublic = r.string();
  if (auto err = r.finish("KEX_ECDH_INIT")) return err;

  const std::string keyType = keyTypeForAlgorithm(_algorithms.hostKey);
  std::shared_ptr<HostKeySigner> signer;
  for (const auto& key : _config.hostKeys) {
    if (key && key->publicKey().type() == keyType) signer = key;
  }
  if (!signer) return sshError(SshErrorKind::kexFailed, "ssh: no host key for " + _algorithms.hostKey);

  _ephemeral.emplace(_random);
  auto secret = _ephemeral->sharedSecret(clientPublic);
  if (!secret) return secret.error();
  const Bytes& hostKey = signer->publicKey().blob();
  _exchangeHash = curve25519ExchangeHash({_config.peerVersion, _config.localVersion, _peerKexInit, _ourKexInit, hostKey,
                                          clientPublic, _ephemeral->publicKey()},
                                         secret->view());
  auto signature = signer->sign(_algorithms.hostKey, _exchangeHash);
  if (!signature) return signature.error();
  _hostKey = signer->publicKey();

  WireWriter w(hostKey.size() + signature->size() + 64);
  w.byte(msg::kKexEcdhReply).string(hostKey).string(_ephemeral->publicKey()).string(*signature);
  out.push_back(HandshakeOutput{w.take(), nullptr});
  finishKeys(*secret, out);
  return {};
}

runtime::Error Handshake::onEcdhReply(ByteView payload, std::vector<HandshakeOutput>& out) {
  WireReader r(payload);
  (void)r.byte();
  const ByteView hostKey = r.string();
  const ByteView serverPublic = r.string();
  const ByteView signature = r.string();
  if (auto err = r.finish("KEX_ECDH_REPLY")) return err;

  // The pin comes first: a key other than the pinned one ends the exchange before its
  // signature is looked at and before anything of ours depends on it.
  const Bytes& pinned = _config.pinnedHostKey.blob();
  if (pinned.empty() || !std::equal(hostKey.begin(), hostKey.end(), pinned.begin(), pinned.end())) {
    auto presented = PublicKey::parse(hostKey);
    return sshError(SshErrorKind::hostKeyMismatch,
                    "ssh: host key " + (presented ? presented->type() + " " + presented->fingerprint()
                                                  : std::string("(unparsable)")) +
                        " does not match the pinned key " + _config.pinnedHostKey.fingerprint());
  }
  auto secret = _ephemeral->sharedSecret(serverPublic);
  if (!secret) return secret.error();
  _exchangeHash = curve25519ExchangeHash({_config.localVersion, _config.peerVersion, _ourKexInit, _peerKexInit, hostKey,
                                          _ephemeral->publicKey(), serverPublic},
                                         secret->view());
  if (!_config.pinnedHostKey.verify(_algorithms.hostKey, _exchangeHash, signature)) {
    return sshError(SshErrorKind::hostKeySignatureInvalid,
                    "ssh: the server's " + _algorithms.hostKey + " signature of the key exchange does not verify");
  }
  _hostKey = _config.pinnedHostKey;
  finishKeys(*secret, out);
  return {};
}

void Handshake::finishKeys(const crypto::SecretBytes& secret, std::vector<HandshakeOutput>& out) {
  if (_sessionId.empty()) _sessionId = _exchangeHash;
  const CipherSpec* toServer = findCipher(_algorithms.cipherClientToServer);
  const CipherSpec* toClient = findCipher(_algorithms.cipherServerToClient);
  auto derive = [&](char letter, std::size_t size) {
    return deriveKey(secret.view(), _exchangeHash, letter, _sessionId, size);
  };
  const auto ivToServer = derive('A', toServer->ivSize);
  const auto ivToClient = derive('B', toClient->ivSize);
  const auto keyToServer = derive('C', toServer->keySize);
  const auto keyToClient = derive('D', toClient->keySize);
  auto cipherToServer = makeCipher(toServer->name, keyToServer.view(), ivToServer.view());
  auto cipherToClient = makeCipher(toClient->name, keyToClient.view(), ivToClient.view());

  out.push_back(HandshakeOutput{Bytes{msg::kNewKeys}, isClient() ? std::move(cipherToServer) : std::move(cipherToClient)});
  _pendingIn = isClient() ? std::move(cipherToClient) : std::move(cipherToServer);
  if (!isClient() && _exchanges == 0 && _peerWantsExtInfo) {
    const auto& sigAlgs = _config.serverSigAlgs.empty() ? supportedAlgorithms().hostKey : _config.serverSigAlgs;
    out.push_back(HandshakeOutput{serverExtInfo(sigAlgs), nullptr});
  }
  _ephemeral.reset();
  _sentNewKeys = true;
  _keysReady = true;
  endExchangeIfDone();
}

runtime::Error Handshake::onNewKeys(std::unique_ptr<PacketCipher>& cipherIn) {
  if (!_keysReady || _receivedNewKeys) return unexpected(msg::kNewKeys, "before the keys were agreed");
  cipherIn = std::move(_pendingIn);
  _receivedNewKeys = true;
  endExchangeIfDone();
  return {};
}

void Handshake::endExchangeIfDone() {
  if (!_sentNewKeys || !_receivedNewKeys) return;
  ++_exchanges;
  _sentKexInit = _receivedKexInit = _sentNewKeys = _receivedNewKeys = false;
  _ignoreNextKexPacket = false;
  _keysReady = false;
  _ourKexInit.clear();
  _peerKexInit.clear();
}

runtime::Error Handshake::onOtherMessage(std::uint8_t number) {
  const bool generic = number >= 1 && number <= 19 && number != msg::kServiceRequest && number != msg::kServiceAccept;
  const bool peerInExchange = _receivedKexInit && !_receivedNewKeys;
  if (_exchanges == 0 && !_receivedNewKeys) {
    if (number != msg::kDisconnect) {
      if (_strict) return strictKexViolationError(number);
      if (!_receivedKexInit && _config.strictKex) _sawOtherBeforeFirstKexInit = true;
    }
    if (!generic) return unexpected(number, "before the first key exchange finished");
    return {};
  }
  if (peerInExchange && !generic) return unexpected(number, "while the peer changes keys");
  return {};
}

}  // namespace korvel::ssh
