#pragma once

// DerTlv: the header of one DER element (tag, where its content starts, where it ends),
// enough to walk an X.509 certificate without a full ASN.1 parser.
//
//   std::optional<DerTlv> cert = DerTlv::read(der, 0);   // none: not a readable element

#include <cstddef>
#include <cstdint>
#include <optional>

#include "lib/crypto/bytes.h"

namespace korvel::app {

struct DerTlv {
  std::uint8_t tag = 0;
  std::size_t contentStart = 0;
  std::size_t end = 0;  // just after the content

  // None for a negative offset, fewer than two bytes left, a high-tag-number tag, an
  // indefinite length, a length in more than four bytes, or content running past the input.
  static std::optional<DerTlv> read(crypto::ByteView bytes, std::ptrdiff_t offset);
};

}  // namespace korvel::app
