#pragma once

#include "lib/crypto/bytes.h"
#include "lib/crypto/secret_bytes.h"
#include "lib/runtime/result.h"
#include "lib/ssh/host_key.h"
#include "lib/ssh/public_key.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::ssh {

// The user key of public-key authentication: the public key the server checks and a
// signature over what the protocol has the client sign. The key may live anywhere (a
// device key held by the tunnel, a hardware token); signing may fail, and then the
// authentication fails with that error. Implementations are safe to call from several
// tasks at once, since several carriers authenticate with one device key.
class Signer {
 public:
  virtual ~Signer() = default;

  virtual const PublicKey& publicKey() const = 0;
  // The signature algorithm sign() uses ("ssh-ed25519", "rsa-sha2-512", ...).
  virtual const std::string& algorithm() const = 0;
  // The SSH signature encoding (string algorithm, string signature) of `data`.
  virtual runtime::Result<Bytes> sign(ByteView data) = 0;

  // Every algorithm signWith() takes, in order of preference; algorithm() alone unless a
  // signer offers more (an RSA key signs with rsa-sha2-512 and rsa-sha2-256).
  virtual std::vector<std::string> algorithms() const { return {algorithm()}; }
  // The signature of `data` with one of algorithms(). Errors: SSH unsupportedAlgorithm
  // for another one, else as sign().
  virtual runtime::Result<Bytes> signWith(std::string_view algorithm, ByteView data);
};

// The algorithm to sign a user authentication request with: the signer's first that the
// server lists in "server-sig-algs"; the signer's own choice when the server sent no list
// or lists none of them (it may still take it).
std::string chooseSignatureAlgorithm(const Signer& signer, const std::optional<std::vector<std::string>>& serverSigAlgs);

// A signer over a private key of the transport's key types, signing with `algorithm`
// alone, or, when it is empty, with any algorithm of the key type (the strongest by
// default, another where the server asks for it). The key's owner wipes it through
// wipe() (or through the key itself); later signatures fail with SSH keyWiped.
class KeySigner final : public Signer {
 public:
  // Errors: SSH unsupportedAlgorithm when the key does not sign with `algorithm`.
  static runtime::Result<std::shared_ptr<KeySigner>> make(std::shared_ptr<HostKeySigner> key,
                                                          std::string algorithm = {});

  // Signs with `algorithms`, the first by default (none of them checked here: use make()).
  KeySigner(std::shared_ptr<HostKeySigner> key, std::vector<std::string> algorithms)
      : _key(std::move(key)), _algorithms(std::move(algorithms)) {}
  KeySigner(std::shared_ptr<HostKeySigner> key, std::string algorithm)
      : KeySigner(std::move(key), std::vector<std::string>{std::move(algorithm)}) {}

  const PublicKey& publicKey() const override { return _key->publicKey(); }
  const std::string& algorithm() const override { return _algorithms.front(); }
  runtime::Result<Bytes> sign(ByteView data) override { return _key->sign(_algorithms.front(), data); }
  std::vector<std::string> algorithms() const override { return _algorithms; }
  runtime::Result<Bytes> signWith(std::string_view algorithm, ByteView data) override;
  // Overwrites the private key; signatures in progress finish first.
  void wipe() { _key->wipe(); }

 private:
  std::shared_ptr<HostKeySigner> _key;
  std::vector<std::string> _algorithms;
};

// An "ssh-ed25519" signer from a 32-byte seed, which the signer takes over: the seed's
// bytes are wiped here once the key is made, so the signer's private key is the only copy
// this call leaves. Errors: SSH badKey unless the seed has 32 bytes (the seed is wiped
// then too).
runtime::Result<std::shared_ptr<KeySigner>> makeEd25519UserSigner(crypto::SecretBytes seed);

}  // namespace korvel::ssh
