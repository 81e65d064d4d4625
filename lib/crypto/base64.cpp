#include "lib/crypto/base64.h"

#include <sodium.h>

namespace korvel::crypto {
namespace {

int variantFor(Base64Alphabet alphabet, bool padded) {
  if (alphabet == Base64Alphabet::Url) {
    return padded ? sodium_base64_VARIANT_URLSAFE : sodium_base64_VARIANT_URLSAFE_NO_PADDING;
  }
  return padded ? sodium_base64_VARIANT_ORIGINAL : sodium_base64_VARIANT_ORIGINAL_NO_PADDING;
}

}  // namespace

std::string base64Encode(ByteView bytes, Base64Alphabet alphabet, Base64Padding padding) {
  const int variant = variantFor(alphabet, padding == Base64Padding::With);
  // The encoded length libsodium reports counts its terminating NUL.
  std::string text(sodium_base64_encoded_len(bytes.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), variant);
  text.pop_back();
  return text;
}

std::optional<Bytes> base64Decode(std::string_view text, Base64Alphabet alphabet, MissingPadding missingPadding) {
  // The padded variants insist on the exact '=' count; the unpadded ones refuse '=' as a
  // foreign character. A text without '=' may therefore be read unpadded when missing
  // padding is accepted, and a text with '=' must then be fully padded.
  const bool readPadded = missingPadding == MissingPadding::Refuse || text.find('=') != std::string_view::npos;
  const int variant = variantFor(alphabet, readPadded);
  Bytes bytes(text.size() / 4 * 3 + 3);
  std::size_t written = 0;
  // No characters to ignore and no end pointer: libsodium then fails unless it consumed
  // the whole text, and it checks the unused trailing bits are zero.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &written, nullptr,
                        variant) != 0) {
    return std::nullopt;
  }
  bytes.resize(written);
  return bytes;
}

}  // namespace korvel::crypto
