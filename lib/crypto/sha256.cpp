#include "lib/crypto/sha256.h"

#include <openssl/evp.h>

#include "lib/crypto/crypto_error.h"
#include "lib/crypto/hex.h"

namespace korvel::crypto {
namespace {

[[noreturn]] void fail(const char* step) {
  throw CryptoError(CryptoError::Kind::LibraryFailure, std::string("SHA-256: ") + step + " failed");
}

}  // namespace

void Sha256::FreeContext::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : _context(EVP_MD_CTX_new()) {
  if (!_context) fail("allocation");
  restart();
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&& other) noexcept = default;
Sha256& Sha256::operator=(Sha256&& other) noexcept = default;

void Sha256::restart() {
  if (EVP_DigestInit_ex(_context.get(), EVP_sha256(), nullptr) != 1) fail("init");
}

Sha256& Sha256::update(ByteView data) {
  if (!data.empty() && EVP_DigestUpdate(_context.get(), data.data(), data.size()) != 1) fail("update");
  return *this;
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(_context.get(), digest.data(), &length) != 1 || length != digest.size()) {
    fail("final");
  }
  restart();
  return digest;
}

Sha256Digest sha256(ByteView data) { return Sha256().update(data).finish(); }

std::string sha256Hex(ByteView data) { return hexEncode(sha256(data)); }

}  // namespace korvel::crypto
