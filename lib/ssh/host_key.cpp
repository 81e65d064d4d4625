#include "lib/ssh/host_key.h"

#include "lib/crypto/ed25519.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/public_key_openssl.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

#include <openssl/evp.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <shared_mutex>

namespace korvel::ssh {

namespace {

// The common part of every signer: the lock that lets signatures run side by side while
// a wipe waits for them, the wiped state and the algorithm check.
class SignerBase : public HostKeySigner {
 public:
  explicit SignerBase(PublicKey key) : _key(std::move(key)) {}
  const PublicKey& publicKey() const override { return _key; }

  runtime::Result<Bytes> sign(std::string_view algorithm, ByteView data) override {
    const auto allowed = signatureAlgorithmsFor(_key.type());
    if (std::find(allowed.begin(), allowed.end(), algorithm) == allowed.end()) {
      return sshError(SshErrorKind::unsupportedAlgorithm,
                      "ssh: a " + _key.type() + " key does not sign with " + std::string(algorithm));
    }
    std::shared_lock lock(_mutex);
    if (_wiped) return sshError(SshErrorKind::keyWiped);
    auto raw = signRaw(algorithm, data);
    if (!raw) return sshError(SshErrorKind::signerFailed);
    WireWriter w;
    w.string(algorithm).string(*raw);
    return w.take();
  }

  void wipe() override {
    std::unique_lock lock(_mutex);
    if (_wiped) return;
    _wiped = true;
    dropKey();
  }

 protected:
  // Under the shared lock, only while not wiped.
  virtual std::optional<Bytes> signRaw(std::string_view algorithm, ByteView data) = 0;
  // Under the exclusive lock, once.
  virtual void dropKey() = 0;

 private:
  PublicKey _key;
  std::shared_mutex _mutex;
  bool _wiped = false;
};

class Ed25519Signer final : public SignerBase {
 public:
  explicit Ed25519Signer(crypto::Ed25519KeyPair pair)
      : SignerBase(PublicKey::ed25519(pair.publicKey())), _pair(std::move(pair)) {}

 protected:
  std::optional<Bytes> signRaw(std::string_view, ByteView data) override {
    const auto signature = _pair->sign(data);
    return Bytes(signature.begin(), signature.end());
  }
  void dropKey() override { _pair.reset(); }  // the key pair zeroes its secret

 private:
  std::optional<crypto::Ed25519KeyPair> _pair;
};

// RSA and ECDSA keys live inside OpenSSL, which clears private numbers when it frees them.
class OpensslSigner final : public SignerBase {
 public:
  OpensslSigner(PublicKey key, EvpPkeyPtr pkey) : SignerBase(std::move(key)), _pkey(std::move(pkey)) {}

 protected:
  std::optional<Bytes> signRaw(std::string_view algorithm, ByteView data) override {
    if (algorithm == alg::kEcdsaP256) {
      auto der = signDigest(_pkey.get(), EVP_sha256(), data);
      Bytes r;
      Bytes s;
      if (!der || !ecdsaSignatureFromDer(*der, r, s)) return std::nullopt;
      WireWriter w;
      w.mpint(r).mpint(s);
      return w.take();
    }
    return signDigest(_pkey.get(), algorithm == alg::kRsaSha2_512 ? EVP_sha512() : EVP_sha256(), data);
  }
  void dropKey() override { _pkey.reset(); }

 private:
  EvpPkeyPtr _pkey;
};

}  // namespace

std::shared_ptr<HostKeySigner> makeEd25519Signer(ByteView seed) {
  return std::make_shared<Ed25519Signer>(crypto::Ed25519KeyPair::fromSeed(seed));
}

std::shared_ptr<HostKeySigner> generateEd25519Signer(crypto::RandomSource& random) {
  return std::make_shared<Ed25519Signer>(crypto::Ed25519KeyPair::generate(random));
}

std::shared_ptr<HostKeySigner> generateEcdsaP256Signer() {
  EvpPkeyPtr pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  if (!pkey) return nullptr;
  auto point = ecdsaP256PublicPoint(pkey.get());
  if (!point) return nullptr;
  WireWriter w;
  w.string(kKeyTypeEcdsaP256).string("nistp256").string(*point);
  auto key = PublicKey::parse(w.bytes());
  if (!key) return nullptr;
  return std::make_shared<OpensslSigner>(std::move(*key), std::move(pkey));
}

std::shared_ptr<HostKeySigner> generateRsaSigner(int bits) {
  EvpPkeyPtr pkey(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(std::max(bits, 2048))));
  if (!pkey) return nullptr;
  auto numbers = rsaPublicNumbers(pkey.get());
  if (!numbers) return nullptr;
  WireWriter w;
  w.string(kKeyTypeRsa).mpint(numbers->e).mpint(numbers->n);
  auto key = PublicKey::parse(w.bytes());
  if (!key) return nullptr;
  return std::make_shared<OpensslSigner>(std::move(*key), std::move(pkey));
}

}  // namespace korvel::ssh
