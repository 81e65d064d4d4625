/*
 * Stores integers too large for 64 bits as tagged binary values holding their literal text, and
 * recognises them again. makeBigInteger checks the literal's form first, so that its range test
 * can rest on it.
 */
#include "lib/json/big_integer.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace korvel::json {

bool isBigInteger(const Json& value) {
  // The order matters: get_binary throws on a value that is not binary.
  return value.is_binary() && value.get_binary().has_subtype() &&
         value.get_binary().subtype() == kBigIntegerSubtype;
}

std::optional<std::string_view> bigIntegerText(const Json& value) {
  if (!isBigInteger(value)) return std::nullopt;
  const auto& bytes = value.get_binary();
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<Json> makeBigInteger(std::string_view literal) {
  const bool negative = !literal.empty() && literal.front() == '-';
  const std::string_view digits = negative ? literal.substr(1) : literal;
  // Turns away "", "-" and "007". A plain "0" passes here and is refused below because it fits.
  if (digits.empty() || (digits.front() == '0' && digits.size() > 1)) return std::nullopt;
  for (const char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // Refuse what fits in 64 bits.
  const char* end = literal.data() + literal.size();
  if (negative) {
    std::int64_t v = 0;
    // With the digits already checked, parsing can fail only by being out of range, so success
    // means refusal: -9223372036854775808 is refused, -9223372036854775809 is kept.
    if (std::from_chars(literal.data(), end, v).ec == std::errc{}) return std::nullopt;
  } else {
    std::uint64_t v = 0;
    // Likewise 18446744073709551615 is refused and 18446744073709551616 is kept.
    if (std::from_chars(literal.data(), end, v).ec == std::errc{}) return std::nullopt;
  }
  return Json::binary(std::vector<std::uint8_t>(literal.begin(), literal.end()),
                      kBigIntegerSubtype);
}

}  // namespace korvel::json
