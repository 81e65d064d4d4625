#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/crypto/bytes.h"

struct evp_md_ctx_st;

namespace korvel::crypto {

inline constexpr std::size_t kSha256Size = 32;
using Sha256Digest = std::array<std::uint8_t, kSha256Size>;

// Incremental SHA-256 (OpenSSL): feed the message in any number of pieces, then finish().
// finish() starts the hasher over, so one object can hash message after message.
// Move-only; a moved-from hasher may only be destroyed or assigned to.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&& other) noexcept;
  Sha256& operator=(Sha256&& other) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  Sha256& update(ByteView data);
  Sha256Digest finish();

 private:
  struct FreeContext {
    void operator()(evp_md_ctx_st* context) const;
  };
  void restart();

  std::unique_ptr<evp_md_ctx_st, FreeContext> _context;
};

Sha256Digest sha256(ByteView data);
// The digest as 64 lower-case hexadecimal digits.
std::string sha256Hex(ByteView data);

}  // namespace korvel::crypto
