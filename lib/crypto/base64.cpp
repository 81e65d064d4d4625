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

bool isBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '-' || c == '_' || c == '=';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The URL-safe characters as their standard counterparts.
char standardCharacter(char c) {
  if (c == '-') return '+';
  if (c == '_') return '/';
  return c;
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

std::optional<Bytes> base64DecodeEitherAlphabet(std::string_view text) {
  std::string standard(text);
  for (char& c : standard) c = standardCharacter(c);
  return base64Decode(standard, Base64Alphabet::Standard, MissingPadding::Refuse);
}

std::optional<Bytes> base64DecodeNormalized(std::string_view text) {
  std::string standard;
  standard.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = hexValue(text[i + 1]);
      const int low = hexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      if (!isBase64Character(c)) return std::nullopt;
      i += 2;
    }
    // Anything outside both alphabets is left for the strict decoder to refuse.
    standard.push_back(standardCharacter(c));
  }
  if (standard.find('=') == std::string::npos) {
    if (standard.size() % 4 == 1) return std::nullopt;
    if (standard.size() % 4 != 0) standard.append(4 - standard.size() % 4, '=');
  }
  return base64Decode(standard, Base64Alphabet::Standard, MissingPadding::Refuse);
}

}  // namespace korvel::crypto
