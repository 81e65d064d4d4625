#include "app/services/trust/der_tlv.h"

namespace korvel::app {

std::optional<DerTlv> DerTlv::read(crypto::ByteView bytes, std::ptrdiff_t offset) {
  if (offset < 0) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(offset);
  if (at >= bytes.size() || bytes.size() - at < 2) return std::nullopt;
  const std::uint8_t tag = bytes[at];
  if ((tag & 0x1F) == 0x1F) return std::nullopt;
  const std::uint8_t first = bytes[at + 1];
  std::size_t length = 0;
  std::size_t contentStart = at + 2;
  if (first < 0x80) {
    length = first;
  } else {
    const std::size_t count = first & 0x7F;
    if (count < 1 || count > 4) return std::nullopt;  // 0x80 is the indefinite form
    if (bytes.size() - contentStart < count) return std::nullopt;
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes[contentStart + i];
    contentStart += count;
  }
  if (length > bytes.size() - contentStart) return std::nullopt;
  return DerTlv{tag, contentStart, contentStart + length};
}

}  // namespace korvel::app
