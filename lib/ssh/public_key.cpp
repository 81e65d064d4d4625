#include "lib/ssh/public_key.h"

#include "lib/crypto/base64.h"
#include "lib/crypto/ed25519.h"
#include "lib/crypto/sha256.h"
#include "lib/ssh/algorithms.h"
#include "lib/ssh/public_key_openssl.h"
#include "lib/ssh/ssh_error.h"
#include "lib/ssh/wire.h"

#include <openssl/ec.h>
#include <openssl/evp.h>

#include <algorithm>

namespace korvel::ssh {

namespace {

constexpr std::size_t kMinRsaBits = 2048;
constexpr std::size_t kMaxRsaBits = 16384;

std::size_t bitLength(ByteView magnitude) {
  if (magnitude.empty()) return 0;
  std::size_t bits = (magnitude.size() - 1) * 8;
  for (std::uint8_t top = magnitude[0]; top != 0; top >>= 1) ++bits;
  return bits;
}

runtime::Error badKey(std::string why) { return sshError(SshErrorKind::badKey, "ssh: bad public key: " + why); }

bool verifyRsa(const RsaPublicNumbers& numbers, std::string_view algorithm, ByteView data, ByteView signature) {
  // Some signers strip leading zero bytes of the signature value; restore its full width.
  if (signature.size() > numbers.n.size() || signature.empty()) return false;
  Bytes padded(numbers.n.size() - signature.size(), 0);
  padded.insert(padded.end(), signature.begin(), signature.end());
  auto key = rsaPublicKey(numbers);
  if (!key) return false;
  const EVP_MD* md = algorithm == alg::kRsaSha2_512 ? EVP_sha512() : EVP_sha256();
  return verifyDigestSignature(key.get(), md, data, padded);
}

bool verifyEcdsa(ByteView point, ByteView data, ByteView signature) {
  WireReader r(signature);
  const ByteView rValue = r.mpint();
  const ByteView sValue = r.mpint();
  if (r.finish("ecdsa signature") || rValue.empty() || sValue.empty()) return false;
  const auto der = ecdsaSignatureToDer(rValue, sValue);
  if (der.empty()) return false;
  auto key = ecdsaP256PublicKey(point);
  if (!key) return false;
  return verifyDigestSignature(key.get(), EVP_sha256(), data, der);
}

}  // namespace

std::vector<std::string> signatureAlgorithmsFor(std::string_view keyType) {
  if (keyType == kKeyTypeEd25519) return {std::string(alg::kSshEd25519)};
  if (keyType == kKeyTypeRsa) return {std::string(alg::kRsaSha2_512), std::string(alg::kRsaSha2_256)};
  if (keyType == kKeyTypeEcdsaP256) return {std::string(alg::kEcdsaP256)};
  return {};
}

std::string keyTypeForAlgorithm(std::string_view algorithm) {
  if (algorithm == alg::kSshEd25519) return std::string(kKeyTypeEd25519);
  if (algorithm == alg::kRsaSha2_512 || algorithm == alg::kRsaSha2_256) return std::string(kKeyTypeRsa);
  if (algorithm == alg::kEcdsaP256) return std::string(kKeyTypeEcdsaP256);
  return {};
}

runtime::Result<PublicKey> PublicKey::parse(ByteView blob) {
  WireReader r(blob);
  const std::string type = r.text();
  if (r.failed()) return badKey("no key type");
  if (type == kKeyTypeEd25519) {
    const ByteView key = r.string();
    if (r.finish("ssh-ed25519 key") || key.size() != crypto::kEd25519PublicKeySize) {
      return badKey("ssh-ed25519 key is not 32 bytes");
    }
  } else if (type == kKeyTypeRsa) {
    const ByteView e = r.mpint();
    const ByteView n = r.mpint();
    if (r.finish("ssh-rsa key")) return badKey("malformed ssh-rsa key");
    const std::size_t bits = bitLength(n);
    if (bits < kMinRsaBits || bits > kMaxRsaBits) return badKey("RSA modulus of " + std::to_string(bits) + " bits");
    if (e.empty() || (e.back() & 1) == 0 || (e.size() == 1 && e[0] < 3)) return badKey("RSA exponent invalid");
    if (!rsaPublicKey(RsaPublicNumbers{Bytes(e.begin(), e.end()), Bytes(n.begin(), n.end())})) {
      return badKey("RSA key refused");
    }
  } else if (type == kKeyTypeEcdsaP256) {
    const std::string curve = r.text();
    const ByteView point = r.string();
    if (r.finish("ecdsa key") || curve != "nistp256") return badKey("malformed ecdsa-sha2-nistp256 key");
    if (point.size() != 65 || point[0] != 0x04 || !ecdsaP256PublicKey(point)) {
      return badKey("ecdsa-sha2-nistp256 point invalid");
    }
  } else {
    return sshError(SshErrorKind::badKey, "ssh: unsupported key type \"" + type + "\"");
  }
  return PublicKey(type, Bytes(blob.begin(), blob.end()));
}

PublicKey PublicKey::ed25519(ByteView rawKey32) {
  WireWriter w;
  w.string(kKeyTypeEd25519).string(rawKey32);
  return PublicKey(std::string(kKeyTypeEd25519), w.take());
}

bool PublicKey::verify(std::string_view algorithm, ByteView data, ByteView signatureBlob) const {
  if (_blob.empty()) return false;
  const auto allowed = signatureAlgorithmsFor(_type);
  if (std::find(allowed.begin(), allowed.end(), algorithm) == allowed.end()) return false;
  WireReader sig(signatureBlob);
  const std::string sigAlgorithm = sig.text();
  const ByteView signature = sig.string();
  if (sig.finish("signature") || sigAlgorithm != algorithm) return false;

  WireReader key(_blob);
  (void)key.string();  // the type, checked by parse()
  if (_type == kKeyTypeEd25519) return crypto::ed25519Verify(key.string(), data, signature);
  if (_type == kKeyTypeRsa) {
    const ByteView e = key.mpint();
    const ByteView n = key.mpint();
    return verifyRsa(RsaPublicNumbers{Bytes(e.begin(), e.end()), Bytes(n.begin(), n.end())}, algorithm, data,
                     signature);
  }
  if (_type == kKeyTypeEcdsaP256) {
    (void)key.string();  // the curve name
    return verifyEcdsa(key.string(), data, signature);
  }
  return false;
}

std::string PublicKey::fingerprint() const {
  const auto digest = crypto::sha256(_blob);
  return "SHA256:" + crypto::base64Encode(digest, crypto::Base64Alphabet::Standard, crypto::Base64Padding::Without);
}

std::string PublicKey::authorizedKeyText(std::string_view comment) const {
  std::string line = _type + " " + crypto::base64Encode(_blob);
  if (!comment.empty()) {
    line += ' ';
    line += comment;
  }
  return line;
}

}  // namespace korvel::ssh
